// SPDX-License-Identifier: MIT
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

constexpr int Patience = 60000;  // milliseconds: a start under the sanitizers on a busy machine

// The node of the process's window in the compositor's tree (of that title, where one is given), or
// an empty object.
QJsonObject WindowOf(const QJsonObject& node, qint64 processId, const QString& title = {}) {
  if (node.value("pid").toInteger(-1) == processId &&
      (title.isEmpty() || node.value("name").toString() == title))
    return node;
  for (const char* children : {"nodes", "floating_nodes"}) {
    for (const QJsonValue child : node.value(children).toArray()) {
      QJsonObject found = WindowOf(child.toObject(), processId, title);
      if (!found.isEmpty()) return found;
    }
  }
  return {};
}

}  // namespace

// The built program on a tiling Wayland desktop: a headless sway of the test's own, natively and
// through its X server. Sway refuses to run as root: where the test is root, the desktop runs as nobody.
class TilingDesktopTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir runtime_;  // private (mode 0700), as a runtime folder must be
  QProcess compositor_;
  QProcessEnvironment session_;  // what the compositor gives the programs it starts

  struct User {
    uid_t Id;
    gid_t Group;
  };
  std::optional<User> user_;  // whom the desktop runs as, where the test is root

  // Runs the process as the desktop's user, whose X server lets in that user alone.
  void AsDesktopUser(QProcess& process) const {
    process.setChildProcessModifier([user = user_] {
      ::signal(SIGTERM, SIG_DFL);
      if (user && (::setgroups(0, nullptr) != 0 || ::setresgid(user->Group, user->Group, user->Group) != 0 ||
                   ::setresuid(user->Id, user->Id, user->Id) != 0))
        ::_exit(126);
    });
  }

  // Gives the desktop's user what the test made.
  bool HandOver(const QString& path) const {
    return !user_ || ::chown(QFile::encodeName(path).constData(), user_->Id, user_->Group) == 0;
  }

  // A sanitizer build's program reads the leak suppressions named in LSAN_OPTIONS as it starts. As
  // the desktop's user it may not read them where they are (a clone in root's 0700 home), so the
  // programs get a copy of their own beside the desktop's runtime files.
  bool HandOverLeakSuppressions() {
    static const QRegularExpression named("(^|:)suppressions=([^:]*)");
    const QString options = session_.value("LSAN_OPTIONS");
    const QRegularExpressionMatch match = named.match(options);
    if (!user_ || !match.hasMatch()) return true;
    const QString copy = runtime_.filePath("lsan.supp");
    if (!QFile::copy(match.captured(2), copy) || !HandOver(copy)) return false;
    session_.insert("LSAN_OPTIONS",
                    QString(options).replace(match.capturedStart(2), match.capturedLength(2), copy));
    return true;
  }

  // The compositor's account of its windows.
  QJsonObject Tree() const {
    QProcess message;
    message.setProcessEnvironment(session_);
    message.start("swaymsg", {"-r", "-t", "get_tree"});
    if (!message.waitForFinished(Patience)) return {};
    return QJsonDocument::fromJson(message.readAllStandardOutput()).object();
  }

  // Keys as a keyboard types them, to the window that has the desktop's focus. Each wtype is a new
  // keyboard, the desktop's current one from its first key on: the program never sees that key, nor
  // a modifier sent before it, so a Shift goes first.
  bool Type(const QStringList& keys) const {
    QProcess typist;
    typist.setProcessEnvironment(session_);
    AsDesktopUser(typist);
    typist.start("wtype", QStringList{"-k", "Shift_L"} + keys);
    return typist.waitForFinished(Patience) && typist.exitCode() == 0;
  }

  // The first entry of the runtime folder named so, as the compositor made it.
  QString RuntimeEntry(const QString& pattern) const {
    const QStringList found = QDir(runtime_.path()).entryList({pattern}, QDir::System | QDir::Files);
    return found.isEmpty() ? QString() : found.first();
  }

 private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable("sway").isEmpty()) QSKIP("sway is not installed");
    const passwd* nobody = ::getpwnam("nobody");
    const group* nogroup = ::getgrnam("nogroup");
    if (::geteuid() == 0) {
      if (nobody == nullptr || nogroup == nullptr) QSKIP("no user nobody for sway to run as");
      user_ = User{nobody->pw_uid, nogroup->gr_gid};
    }
    QVERIFY(HandOver(runtime_.path()));
    // The X server started at once, so its display is known before a program needs it.
    QFile config(runtime_.filePath("config"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("xwayland force\n");
    config.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK"}) environment.remove(name);
    environment.insert("XDG_RUNTIME_DIR", runtime_.path());
    environment.insert("WLR_BACKENDS", "headless");
    environment.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    compositor_.setProcessEnvironment(environment);
    compositor_.setProcessChannelMode(QProcess::MergedChannels);
    AsDesktopUser(compositor_);
    compositor_.start("sway", {"--config", config.fileName()});
    const bool up = compositor_.waitForStarted() && QTest::qWaitFor(
                                                        [&] {
                                                          return !RuntimeEntry("sway-ipc.*.sock").isEmpty() ||
                                                                 compositor_.state() != QProcess::Running;
                                                        },
                                                        Patience);
    if (!up || compositor_.state() != QProcess::Running)
      QSKIP(qPrintable("sway could not start: " + QString::fromUtf8(compositor_.readAll()).right(500)));

    session_ = QProcessEnvironment::systemEnvironment();
    session_.remove("DISPLAY");
    session_.insert("XDG_RUNTIME_DIR", runtime_.path());
    session_.insert("SWAYSOCK", runtime_.filePath(RuntimeEntry("sway-ipc.*.sock")));
    QString socket;
    QVERIFY(QTest::qWaitFor([&] { return !(socket = RuntimeEntry("wayland-?")).isEmpty(); }, Patience));
    session_.insert("WAYLAND_DISPLAY", socket);
    // The X server's display, as the compositor tells it to the programs it starts.
    const QString displayFile = runtime_.filePath("display");
    QProcess exec;
    exec.setProcessEnvironment(session_);
    exec.start("swaymsg", {"exec", QString("printf %s \"$DISPLAY\" > '%1'").arg(displayFile)});
    QVERIFY(exec.waitForFinished(Patience));
    QString display;
    [[maybe_unused]] const bool told = QTest::qWaitFor(
        [&] {
          QFile file(displayFile);
          if (!file.open(QIODevice::ReadOnly)) return false;
          display = QString::fromLocal8Bit(file.readAll());
          return !display.isEmpty();
        },
        Patience);
    if (!display.isEmpty()) session_.insert("DISPLAY", display);
    QVERIFY(HandOverLeakSuppressions());
  }

  void cleanupTestCase() {
    compositor_.terminate();
    compositor_.waitForFinished();
  }

  void floatsAtItsOwnSizeAndKeepsItsPosition_data() {
    QTest::addColumn<QString>("platform");
    QTest::newRow("native Wayland") << "wayland";
    QTest::newRow("Xwayland") << "xcb";
  }

  // The fixed-size form floats at its own size instead of filling a tile; the position stored for a
  // desktop that lets windows choose it is saved back as it was.
  void floatsAtItsOwnSizeAndKeepsItsPosition() {
    QFETCH(QString, platform);
    if (platform == "xcb" && !session_.contains("DISPLAY")) QSKIP("sway started no X server (Xwayland)");
    QTemporaryDir folder;
    QVERIFY(QFile::copy(PARVION_EXECUTABLE, folder.filePath("parvion")));
    QFile settings(folder.filePath("parvion.fig"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("300\r\n400\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n");
    settings.close();
    for (const QString& path : {folder.path(), folder.filePath("parvion"), settings.fileName()})
      QVERIFY(HandOver(path));

    QProcess program;
    QProcessEnvironment environment = session_;
    environment.insert("QT_QPA_PLATFORM", platform);
    program.setProcessEnvironment(environment);
    AsDesktopUser(program);
    // What the program says (a sanitizer's report, the toolkit's warnings) is in the test's log.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(folder.filePath("parvion"), {});
    QVERIFY(program.waitForStarted());
    QJsonObject window;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(window = WindowOf(Tree(), program.processId())).isEmpty() || program.state() != QProcess::Running,
        Patience);
    QVERIFY2(program.state() == QProcess::Running, "the program ended before its window showed");
    const QJsonObject content = window.value("window_rect").toObject();
    const QString seen = QString::fromUtf8(QJsonDocument(window).toJson(QJsonDocument::Compact)).left(600);
    QVERIFY2(window.value("type").toString() == "floating_con", qPrintable(seen));
    QVERIFY2(content.value("width").toInt() == 424, qPrintable(seen));
    // The client area and a menu bar.
    QVERIFY2(content.value("height").toInt() > 442 && content.value("height").toInt() < 500,
             qPrintable(seen));

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(Patience));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = settings.readAll().split('\n');
    QCOMPARE(lines.mid(0, 3), QList<QByteArray>({"300\r", "400\r", " 1.00000000000000E+0003\r"}));
  }

  // Alt+M, W opens the worksheet as a window of its own, which the desktop tiles beside the floating
  // calculator within its output; Escape closes it, and its boxes are kept. Natively only: wtype's
  // Alt never reaches Xwayland's clients; the worksheet's keys on X are typed through XTest
  // (worksheet_program_tests).
  void worksheetOpensAndClosesFromTheKeyboard() {
    if (QStandardPaths::findExecutable("wtype").isEmpty()) QSKIP("wtype is not installed");
    // Laid out as installed: the chart's library where the program looks for it.
    QTemporaryDir folder;
    const QString bin = folder.filePath("bin");
    const QString charts = QDir::cleanPath(bin + "/" + PARVION_CHART_FOLDER);
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(charts));
    QVERIFY(QFile::copy(PARVION_EXECUTABLE, bin + "/parvion"));
    QVERIFY(QFile::copy(PARVION_CHART_LIBRARY, charts + "/" + QFileInfo(PARVION_CHART_LIBRARY).fileName()));
    QFile settings(bin + "/parvion.fig");
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("300\r\n400\r\n1000\r\n5.25\r\n2\r\n8/1/2040\r\n4.68\r\nmarket 1\r\n");
    settings.close();
    for (QString path = charts; path.startsWith(folder.path()); path = QFileInfo(path).path())
      QVERIFY(HandOver(path));
    for (const QString& path : {bin, bin + "/parvion", settings.fileName()}) QVERIFY(HandOver(path));

    QProcess program;
    QProcessEnvironment environment = session_;
    environment.insert("QT_QPA_PLATFORM", "wayland");
    program.setProcessEnvironment(environment);
    AsDesktopUser(program);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(bin + "/parvion", {});
    QVERIFY(program.waitForStarted());
    // Keys go to the window the desktop has focused.
    const auto focused = [&](const char* title) {
      return WindowOf(Tree(), program.processId(), title).value("focused").toBool();
    };
    QTRY_VERIFY_WITH_TIMEOUT(focused("Wemlo"), Patience);
    QVERIFY(Type({"-M", "alt", "m", "-m", "alt", "-s", "500", "w"}));
    QJsonObject worksheet;
    QTRY_VERIFY_WITH_TIMEOUT(!(worksheet = WindowOf(Tree(), program.processId(), "Bond Worksheet")).isEmpty(),
                             Patience);
    QTRY_VERIFY_WITH_TIMEOUT(focused("Bond Worksheet"), Patience);
    const QJsonObject output = Tree().value("nodes").toArray().last().toObject().value("rect").toObject();
    const QJsonObject rect = worksheet.value("rect").toObject();
    const QString seen = QString::fromUtf8(QJsonDocument(worksheet).toJson(QJsonDocument::Compact)).left(600);
    QVERIFY2(rect.value("x").toInt() >= output.value("x").toInt() &&
                 rect.value("x").toInt() + rect.value("width").toInt() <=
                     output.value("x").toInt() + output.value("width").toInt(),
             qPrintable(seen));
    // The desktop shows the new window focused before a slow program (the sanitizers') has taken the
    // focus, and a key typed then may be lost: Escape again until it closes. Escape does nothing in the
    // calculator.
    const auto closed = [&] { return WindowOf(Tree(), program.processId(), "Bond Worksheet").isEmpty(); };
    QTRY_VERIFY_WITH_TIMEOUT(closed() || (Type({"-k", "Escape"}) && QTest::qWaitFor(closed, 5000)), Patience);
    QVERIFY(!WindowOf(Tree(), program.processId(), "Wemlo").isEmpty());
    QVERIFY(QFile::exists(bin + "/parvion.worksheet"));

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(Patience));
    QCOMPARE(program.exitCode(), 0);
  }
};

QTEST_GUILESS_MAIN(TilingDesktopTest)
#include "TilingDesktopTest.moc"
