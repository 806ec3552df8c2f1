/*
 * Drives the queue of qvpm runs without starting a program: the test takes a step with Next() and
 * hands back an exit code and output through Finish(). A finished step decides the status line,
 * and the listings that follow rebuild the model. Next() gives nothing while a step is unfinished,
 * so the tests alternate the two calls.
 */
#include <gtest/gtest.h>

#include "qvpm-gui/session.h"

using namespace qvgui;

namespace {

// Starts the next step and returns its command line; "(none)" stands for a step that is not given
// out.
std::vector<std::string> next(Session& s) {
  const std::optional<Step> step = s.Next();
  return step ? QvpmArguments(*step) : std::vector<std::string>{"(none)"};
}

}  // namespace

// Install and remove are queued together, yet the two listings run once, after both changes, and
// not after each of them.
TEST(Session, OneRunAtATimeAndOneReloadAfterTheChanges) {
  Session s;
  s.Install({"ed", "wget"});
  s.Remove({"pdfv"});
  EXPECT_EQ(next(s), (std::vector<std::string>{"-i", "ed", "wget"}));
  EXPECT_EQ(next(s), (std::vector<std::string>{"(none)"}));  // the install still runs
  EXPECT_FALSE(s.Finish(0, "[OK] ed установлен\n[OK] wget установлен\n").failed);
  EXPECT_EQ(next(s), (std::vector<std::string>{"-r", "pdfv"}));
  // The exit code is 0, so the failure has to be found in the output: no package was reported as
  // removed, which gives "0 из 1" followed by the error line.
  const Outcome removed = s.Finish(0, "Error: pdfv is not installed\n");
  EXPECT_TRUE(removed.failed);
  EXPECT_EQ(removed.line, "Удалено пакетов: 0 из 1: Error: pdfv is not installed");
  EXPECT_EQ(next(s), (std::vector<std::string>{"-l"}));
  s.Finish(0, "ed | Ed 1 [1.0 МБ] d ()\n");
  EXPECT_EQ(next(s), (std::vector<std::string>{"-li"}));
  const Outcome listed = s.Finish(0, "ed | Ed 1 [1.0 МБ] d ()\n");
  EXPECT_EQ(listed.line, removed.line);  // the failure stays the news after the listings
  s.Reload();
  (void)s.Next();
  s.Finish(0, "ed | Ed 1 [1.0 МБ] d ()\n");
  (void)s.Next();
  // After a reload asked for by the user the old failure is no longer shown, and the counts take
  // its place.
  EXPECT_EQ(s.Finish(0, "ed | Ed 1 [1.0 МБ] d ()\n").line, "Пакетов: 1, установлено: 1, обновлений: 0");
  EXPECT_TRUE(s.ModelChanged());
  EXPECT_FALSE(s.HasWaiting());
}

// Pairs an exit code and output with the status line they must give. Several refresh failures come
// with code 0, so the text decides; a refresh that succeeded from a later source still mentions
// the one that didn't answer.
TEST(Session, FailuresInWords) {
  const struct {
    StepKind kind;
    int code;
    const char* output;
    const char* line;
  } cases[] = {
      {StepKind::refresh, 0,
       "Обновление репозитория...\nСкачать из 1-го источника не удалось, следующий...\n"
       "Ошибка: не удалось обновить репозиторий:\n\t не удалось скачать файл\n",
       "Не удалось обновить каталог: не удалось скачать файл"},
      {StepKind::refresh, 0, "Обновление репозитория...\n[ОК]\n\nSTART\n[_categories]\n",
       "Вывод qvpm -u оборвался до конца каталога (STOP)"},
      {StepKind::refresh, 0,
       "Скачать из 1-го источника не удалось, следующий...\n[ОК]\n\nSTART\n[_categories]\n\nSTOP\n",
       "Каталог обновлён; не ответило источников: 1"},
      {StepKind::install, 1, "Error: Package zz not found\n", "qvpm завершился с кодом 1: Error: Package zz not found"},
      {StepKind::listCatalogue, 1, "Не удалось загрузить репозитоиий, ошибка:\n   open main.repo\n",
       "Каталог ещё не загружен: нажмите F5, чтобы получить его из источников"},
      {StepKind::listInstalled, 0, "garbage\n", "Не разобрано строк в выводе qvpm -li: 1 (первая: garbage)"},
  };
  for (const auto& c : cases) {
    Session s;
    if (c.kind == StepKind::refresh) {
      s.Refresh();
    } else if (c.kind == StepKind::install) {
      s.Install({"zz"});
    } else {
      s.Reload();
      // The installed listing is the second half of a reload, so the catalogue listing has to be
      // finished first to reach it.
      if (c.kind == StepKind::listInstalled) {
        (void)s.Next();
        s.Finish(0, "");
      }
    }
    (void)s.Next();
    EXPECT_EQ(s.Finish(c.code, c.output).line, c.line) << c.output;
  }
}

// The second listing succeeds, but its counts would hide that there is no catalogue, so the
// earlier failure stays on the status line and the outcome still counts as failed.
TEST(Session, AMissingCatalogueStaysTheNewsAfterTheInstalledListing) {
  Session s;
  s.Reload();
  (void)s.Next();
  EXPECT_TRUE(s.Finish(1, "Не удалось загрузить репозитоиий, ошибка:\n   x\n").failed);
  (void)s.Next();
  const Outcome o = s.Finish(0, "ed | Ed 1 [1.0 МБ] d ()\n");
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.line, "Каталог ещё не загружен: нажмите F5, чтобы получить его из источников");
  EXPECT_EQ(s.GetModel().Rows().size(), 1u);  // what is installed is shown all the same
}

TEST(Session, QvpmThatCannotStartEmptiesTheQueue) {
  Session s;
  s.Refresh();
  (void)s.Next();
  const Outcome o = s.StartFailed("C:\\x\\qvpm.exe", "файл не найден");
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.line, "Не удалось запустить qvpm (C:\\x\\qvpm.exe): файл не найден");
  // A refresh is followed by listings, which would fail to start in the same way, so they are
  // dropped with it.
  EXPECT_FALSE(s.Busy() || s.HasWaiting());
  s.Reload();  // the window stays usable: the next action is taken
  EXPECT_EQ(next(s), (std::vector<std::string>{"-l"}));
}

// The dump is not fetched again after an install and still says __updateable=true. The new
// listings show version 2 on both sides, and that must outweigh the old flag.
TEST(Session, AnInstalledUpdateIsNoLongerOffered) {
  Session s;
  s.Refresh();
  (void)s.Next();
  s.Finish(0, "[ОК]\n\nSTART\n[_categories]\n[ed]\n__installed=true\n__updateable=true\n\nSTOP\n");
  (void)s.Next();
  s.Finish(0, "ed | Ed 2 [1.0 МБ] d ()\n");
  (void)s.Next();
  s.Finish(0, "ed | Ed 1 [1.0 МБ] d ()\n");
  EXPECT_EQ(s.GetModel().Find("ed")->state, PackageState::updateAvailable);
  s.Install({"ed"});
  (void)s.Next();
  s.Finish(0, "[OK] ed установлен\n");
  (void)s.Next();
  s.Finish(0, "ed | Ed 2 [1.0 МБ] d ()\n");
  (void)s.Next();
  s.Finish(0, "ed | Ed 2 [1.0 МБ] d ()\n");
  EXPECT_EQ(s.GetModel().Find("ed")->state, PackageState::installed);
}
