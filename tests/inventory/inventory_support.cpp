#include "inventory_support.h"

#include "qt_test_environment.h"

namespace invtest {
namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment);

}  // namespace
}  // namespace invtest
