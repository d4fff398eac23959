// SPDX-License-Identifier: MIT
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "XDisplay.h"

namespace {

struct Run {
  int exitCode = -1;
  QByteArray output;
  QByteArray errors;
};

Run RunToEnd(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) return {};
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The keys of a desktop entry's main group, their values as written.
QMap<QString, QString> DesktopEntryKeys(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QMap<QString, QString> keys;
  bool inMainGroup = false;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
    if (line.startsWith('[')) {
      inMainGroup = line == "[Desktop Entry]";
    } else if (inMainGroup && line.contains('=')) {
      keys.insert(line.section('=', 0, 0), line.section('=', 1));
    }
  }
  return keys;
}

// The program and arguments an Exec value starts, read as a desktop reads it: the string's own escapes
// first; then arguments split at spaces, a double-quoted one taking ", `, $ and \ after a backslash;
// %% is a percent sign.
QStringList ExecArguments(const QString& value) {
  QString text;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    const QChar escaped = value[++i];
    if (escaped == 's') {
      text += ' ';
    } else if (escaped == 'n') {
      text += '\n';
    } else if (escaped == 't') {
      text += '\t';
    } else if (escaped == 'r') {
      text += '\r';
    } else if (escaped == '\\') {
      text += '\\';
    } else {
      text += '\\';
      text += escaped;
    }
  }

  QStringList arguments;
  QString argument;
  bool inArgument = false;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted && c == '\\' && i + 1 < text.size() && QStringLiteral("\"`$\\").contains(text[i + 1])) {
      argument += text[++i];
    } else if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (c == ' ' && !quoted) {
      if (inArgument) arguments << argument.replace("%%", "%");
      argument.clear();
      inArgument = false;
    } else {
      argument += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments << argument.replace("%%", "%");
  return arguments;
}

// Every file and folder under a folder, by path relative to it.
QStringList Contents(const QString& folder) {
  QStringList entries;
  QDirIterator iterator(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
  while (iterator.hasNext()) entries << QDir(folder).relativeFilePath(iterator.next());
  entries.sort();
  return entries;
}

bool WriteFile(const QString& path, const QByteArray& contents) {
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// make install into a folder of the test's own: the same install of the build, into its own prefix.
class Installation {
 public:
  explicit Installation(const QString& prefixName) : prefix_(root_.filePath(prefixName)) {}

  bool Install() const { return InstallInto(prefix_); }

  // The one component alone, as make install installs it.
  static bool InstallInto(const QString& prefix) {
    const Run install = RunToEnd(
        CMAKE_COMMAND, {"--install", PARVION_BUILD_DIR, "--prefix", prefix, "--component", "parvion"});
    if (install.exitCode != 0) qWarning().noquote() << install.output << install.errors;
    return install.exitCode == 0;
  }

  // As make uninstall does it: the prefix alone finds what to remove.
  static Run Uninstall(const QString& prefix) {
    return RunToEnd(CMAKE_COMMAND,
                    {"-DPREFIX=" + prefix, "-P", PARVION_SOURCE_DIR "/scripts/uninstall.cmake"});
  }

  QString Prefix() const { return prefix_; }
  QString Path(const QString& relative) const { return prefix_ + '/' + relative; }
  // The folder that holds the prefix, and nothing of the install's.
  QString Outside() const { return root_.path(); }

 private:
  QTemporaryDir root_;
  QString prefix_;
};

constexpr char DesktopEntry[] = "share/applications/example.wemlo.parvion.desktop";

void AddPrefixes() {
  QTest::addColumn<QString>("prefixName");
  QTest::newRow("per-user prefix") << ".local";
  QTest::newRow("prefix with characters the Exec line quotes") << R"(Jane's "bond" $apps)";
}

}  // namespace

// The programs as make install leaves them on a desktop: a menu entry that starts the calculator, the
// files a software centre reads, the command and the manual pages on PATH; make uninstall takes them away.
class InstalledProgramTest : public QObject {
  Q_OBJECT

 public:
  // Whether the calculator's start was tried on a display, decided where it was tried: a second
  // connection at the end could fail on a busy display and call a run skipped that ran.
  bool StartTried() const { return startTried_; }

 private:
  bool startTried_ = false;

 private slots:
  void menuEntryStartsTheInstalledCalculator_data() { AddPrefixes(); }

  // Started as the menu starts it and closed from its frame, it saves its settings beside itself, which
  // make uninstall then leaves.
  void menuEntryStartsTheInstalledCalculator() {
    QFETCH(QString, prefixName);
    Installation installation(prefixName);
    QVERIFY(installation.Install());
    const QMap<QString, QString> entry = DesktopEntryKeys(installation.Path(DesktopEntry));
    const QStringList command = ExecArguments(entry.value("Exec"));
    QCOMPARE(command, QStringList{installation.Path("bin/parvion")});

    QProcess process;
    process.setWorkingDirectory(installation.Outside());
    process.start(command.first(), command.mid(1));
    QVERIFY(process.waitForStarted());
    XDisplay display;
    if (!display.Usable())
      QSKIP("no X display to start the installed program on (DISPLAY unset or unreachable)");
    startTried_ = true;
    xcb_window_t window = XCB_WINDOW_NONE;
    QTRY_VERIFY_WITH_TIMEOUT((window = display.FindTopLevelOf(process.processId())) != XCB_WINDOW_NONE,
                             Patience);
    // The desktop shows the running window under the entry's icon.
    QCOMPARE(display.WindowClass(window), entry.value("StartupWMClass").toUtf8());
    display.RequestClose(window);
    QVERIFY(process.waitForFinished(Patience));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const QByteArray settings = ReadFile(installation.Path("bin/parvion.fig"));
    QCOMPARE(settings.split('\n').size(), 8);  // seven lines, each ended

    const Run uninstall = Installation::Uninstall(installation.Prefix());
    QVERIFY2(uninstall.exitCode == 0, uninstall.errors);
    QCOMPARE(Contents(installation.Prefix()), (QStringList{"bin", "bin/parvion.fig"}));
    QCOMPARE(ReadFile(installation.Path("bin/parvion.fig")), settings);
  }

  void metadataValidates_data() { AddPrefixes(); }

  // The menu entry with its icon, and the software-centre metadata together with the entry it names.
  void metadataValidates() {
    QFETCH(QString, prefixName);
    Installation installation(prefixName);
    QVERIFY(installation.Install());
    // Where an icon theme looks for a scalable icon of that name.
    const QString icon = DesktopEntryKeys(installation.Path(DesktopEntry)).value("Icon");
    QVERIFY(
        ReadFile(installation.Path("share/icons/hicolor/scalable/apps/" + icon + ".svg")).startsWith("<svg"));

    const Run entry = RunToEnd("desktop-file-validate", {installation.Path(DesktopEntry)});
    QCOMPARE(entry.exitCode, 0);
    QCOMPARE(entry.output + entry.errors, QByteArray());  // no warning and no hint either
    const Run tree = RunToEnd("appstreamcli", {"validate-tree", "--no-net", installation.Prefix()});
    QVERIFY2(tree.exitCode == 0, tree.output + tree.errors);
  }

  void installedCommandPricesTheWorkedExample() {
    Installation installation(".local");
    QVERIFY(installation.Install());
    const Run price = RunToEnd(installation.Path("bin/parvion-price"),
                               {"--par", "1000", "--coupon", "5.25", "--frequency", "2", "--maturity",
                                "8/1/30", "--market", "4.68", "--as-of", "1/1/25"});
    QCOMPARE(price.errors, QByteArray());
    QCOMPARE(price.output, QByteArray("clean 1027.36\naccrued 22.06\ndirty 1049.42\n"));
    QCOMPARE(price.exitCode, 0);
  }

  void manualPageOpensByProgramName_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("the calculator") << "parvion";
    QTest::newRow("the command") << "parvion-price";
  }

  // man finds the page from PATH alone, as it does for a user whose PATH holds ~/.local/bin.
  void manualPageOpensByProgramName() {
    QFETCH(QString, program);
    Installation installation(".local");
    QVERIFY(installation.Install());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("MANPATH");
    environment.insert("PATH", installation.Path("bin") + ':' + environment.value("PATH"));
    const Run where = RunToEnd("man", {"-w", program}, environment);
    QCOMPARE(where.exitCode, 0);
    QCOMPARE(where.output.trimmed(), installation.Path("share/man/man1/" + program + ".1").toUtf8());
  }

  void uninstallLeavesWhatIsNotOurs_data() {
    QTest::addColumn<QStringList>("notOurs");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("nothing else: nothing stays") << QStringList{} << QStringList{};
    QTest::newRow("another program's files and their folders stay")
        << QStringList{"bin/other", "share/applications/other.desktop"}
        << QStringList{"bin", "bin/other", "share", "share/applications", "share/applications/other.desktop"};
    // As Debian's /usr/local comes: empty folders the install writes into.
    QTest::newRow("empty folders that were there stay")
        << QStringList{"bin/", "share/man/"} << QStringList{"bin", "share", "share/man"};
  }

  // make uninstall removes the files make install wrote and the folders that leaves empty, up to the prefix.
  void uninstallLeavesWhatIsNotOurs() {
    QFETCH(QStringList, notOurs);
    QFETCH(QStringList, left);
    Installation installation(".local");
    QVERIFY(QDir().mkpath(installation.Prefix()));
    const QByteArray contents = "kept\r\n";
    for (const QString& entry : notOurs) {
      if (entry.endsWith('/'))
        QVERIFY(QDir().mkpath(installation.Path(entry)));
      else
        QVERIFY(WriteFile(installation.Path(entry), contents));
    }
    QVERIFY(installation.Install());

    const Run uninstall = Installation::Uninstall(installation.Prefix());
    QVERIFY2(uninstall.exitCode == 0, uninstall.errors);
    QVERIFY(QFileInfo(installation.Prefix()).isDir());
    QCOMPARE(Contents(installation.Prefix()), left);
    for (const QString& entry : notOurs)
      if (!entry.endsWith('/')) QCOMPARE(ReadFile(installation.Path(entry)), contents);
  }

  // Each prefix keeps the record of its own install, whatever was installed elsewhere since and
  // whether the build is still there: installing twice into one prefix, or into another, loses nothing.
  void eachPrefixUninstallsOnItsOwn() {
    Installation first(".local");
    const QString second = first.Outside() + "/opt";
    QVERIFY(first.Install());
    QVERIFY(first.Install());
    QVERIFY(Installation::InstallInto(second));

    for (const QString& prefix : {first.Prefix(), second}) {
      const Run uninstall = Installation::Uninstall(prefix);
      QVERIFY2(uninstall.exitCode == 0, uninstall.errors);
      QCOMPARE(Contents(prefix), QStringList{});
    }
  }

  // Asked to uninstall from another prefix than the install went to, it removes nothing.
  void uninstallRefusesAnotherPrefix() {
    Installation installation(".local");
    QVERIFY(installation.Install());
    const QStringList installed = Contents(installation.Prefix());
    const QString otherPrefix = installation.Outside() + "/usr";
    QVERIFY(QDir().mkpath(otherPrefix));

    const Run uninstall = Installation::Uninstall(otherPrefix);
    QVERIFY(uninstall.exitCode != 0);
    QVERIFY2(uninstall.errors.contains("nothing removed"), uninstall.errors);
    QCOMPARE(Contents(installation.Prefix()), installed);
  }
};

// Without a display the calculator's start was not tried: a run with no failure is then reported as
// skipped (the exit status CTest is told means so), not as passed.
int main(int argc, char* argv[]) {
  const QCoreApplication application(argc, argv);
  InstalledProgramTest test;
  const int failures = QTest::qExec(&test, argc, argv);
  constexpr int Skipped = 77;
  return failures == 0 && !test.StartTried() ? Skipped : failures;
}
#include "InstalledProgramTest.moc"
