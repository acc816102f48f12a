#include "shell/netok.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "forms/notice.h"
#include "forms/scripted.h"
#include "shell/dialogs_support.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace {

// Another station: a child process that locks a row of the table, says so,
// and lets it go when told to.
class OtherStation {
 public:
  OtherStation(const std::filesystem::path& dbf, uint32_t recno) {
    if (pipe(toChild_) != 0 || pipe(fromChild_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      auto t = xbase::Table::open(dbf);
      char c = t->lock(recno) ? 'L' : 'F';
      (void)!write(fromChild_[1], &c, 1);
      (void)!read(toChild_[0], &c, 1);  // release
      t->unlock(recno);
      c = 'U';
      (void)!write(fromChild_[1], &c, 1);
      (void)!read(toChild_[0], &c, 1);  // end
      _exit(0);
    }
    char c = 0;
    (void)!read(fromChild_[0], &c, 1);
    locked_ = c == 'L';
  }
  ~OtherStation() {
    char c = 'E';
    (void)!write(toChild_[1], &c, 1);
    (void)!write(toChild_[1], &c, 1);
    int st = 0;
    waitpid(pid_, &st, 0);
    for (int fd : {toChild_[0], toChild_[1], fromChild_[0], fromChild_[1]}) close(fd);
  }
  bool locked() const { return locked_; }
  // Lets the row go and waits until it has.
  void release() {
    char c = 'R';
    (void)!write(toChild_[1], &c, 1);
    (void)!read(fromChild_[0], &c, 1);
    released_ = true;
  }
  bool released() const { return released_; }

 private:
  pid_t pid_ = -1;
  int toChild_[2] = {-1, -1}, fromChild_[2] = {-1, -1};
  bool locked_ = false, released_ = false;
};

struct Fixture {
  dialogtest::TempDir dir;
  std::unique_ptr<xbase::Table> table;
  Fixture() {
    table = xbase::Table::create(dir / "carros.dbf", {{"CODCAR", 'N', 5}, {"NOMCAR", 'C', 20}});
    for (int i = 1; i <= 3; ++i) table->append({{"CODCAR", i}});
    table->go(2);
  }
};

}  // namespace

TEST(Netok, AFreeRowIsLockedAtOnceWithoutANotice) {
  Fixture f;
  forms::NoticeRecorder notices;
  EXPECT_TRUE(shell::netok(*f.table));
  EXPECT_TRUE(f.table->isLocked(2));
  EXPECT_TRUE(notices.texts().isEmpty());
}

TEST(Netok, WaitsWithTheNoticeUpUntilTheOtherStationLetsGo) {
  Fixture f;
  OtherStation other(f.table->path(), 2);
  ASSERT_TRUE(other.locked());
  forms::NoticeRecorder notices;
  // While netok waits, timers still run and the notice is up: the other
  // station is told to let go only once the notice has been seen.
  int ticks = 0;
  bool shot = false;
  QStringList seen;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    ++ticks;
    if (other.released()) return;
    seen = forms::Notice::showing();
    if (!seen.contains(shell::kLockingNotice)) return;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* l = qobject_cast<QLabel*>(w); l && l->isVisible() && l->text() == shell::kLockingNotice)
        shot = l->grab().save(QString::fromStdString((dialogtest::shotsFolder() / "netok.png").string()));
    other.release();
  });
  poll.start();
  EXPECT_TRUE(shell::netok(*f.table));
  poll.stop();
  EXPECT_TRUE(other.released());
  EXPECT_TRUE(f.table->isLocked(2));
  EXPECT_EQ(seen, QStringList{"Bloqueando Registro..."});
  EXPECT_EQ(notices.texts(), QStringList{"Bloqueando Registro..."}) << "shown once while it waits";
  EXPECT_TRUE(forms::Notice::showing().isEmpty()) << "taken down once locked";
  EXPECT_GT(ticks, 0);
  EXPECT_TRUE(shot) << "the notice was up on the screen";
}

TEST(Netok, WithARetryFlagAsksBeforeEachNewAttempt) {
  Fixture f;
  OtherStation other(f.table->path(), 2);
  ASSERT_TRUE(other.locked());
  forms::NoticeRecorder notices;
  forms::ScriptedPrompter prompter;
  const QString title = "REGISTRO NO SE PUDO BLOQUEAR";
  prompter.expectQuestion("DESEA INTENTAR NUEVAMENTE", forms::Answer::Yes, forms::Answer::Yes, title)
      .expectQuestion("DESEA INTENTAR NUEVAMENTE", forms::Answer::No, forms::Answer::Yes, title);
  EXPECT_FALSE(shell::netok(*f.table, "Esperando el vehiculo...", 1));
  EXPECT_FALSE(f.table->isLocked(2));
  EXPECT_TRUE(prompter.done());
  // The message goes up after each Yes, and is down while the question is asked.
  EXPECT_EQ(notices.texts(), QStringList{"Esperando el vehiculo..."});
  EXPECT_TRUE(forms::Notice::showing().isEmpty());
  // Once the other station lets go, a retry takes the lock without a question.
  other.release();
  EXPECT_TRUE(shell::netok(*f.table, "", 1));
  EXPECT_TRUE(f.table->isLocked(2));
}

TEST(Netok, ARowOutOfRangeIsAnError) {
  Fixture f;
  f.table->goBottom();
  f.table->skip();  // end of table
  EXPECT_THROW(shell::netok(*f.table), xbase::Error);
}
