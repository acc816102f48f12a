#pragma once
// Rights of users by module and option: a right is held while its row of
// PERFIL exists. The only right the system checks is the returns right.
#include <string>

#include "shell/session.h"

namespace shell {

inline constexpr int kReturnsModule = 95;
inline constexpr int kReturnsOption = 1;

// The PERFIL1 key: user code right-aligned in 2, module in 2, option in 4.
std::string rightsKey(int user, int module, int option);

// Opens PERFIL shared unless it is open, and looks the key up in PERFIL1.
bool hasRight(Session& s, int user, int module = kReturnsModule, int option = kReturnsOption);

// The returns right of the logged-in user (none before the login).
bool userHasReturnsRight(Session& s);

}  // namespace shell
