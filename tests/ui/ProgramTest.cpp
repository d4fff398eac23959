#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Talks to the display the way a window manager would, to close the program's window.
class XDisplay {
 public:
  XDisplay() : connection_(xcb_connect(nullptr, nullptr)) {}
  ~XDisplay() { xcb_disconnect(connection_); }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool Usable() const { return xcb_connection_has_error(connection_) == 0; }

  xcb_window_t FindTopLevel(const QByteArray& title) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr), &free);
    if (!tree) return XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      if (Title(children[i]) == title && Viewable(children[i])) return children[i];
    }
    return XCB_WINDOW_NONE;
  }

  void RequestClose(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
  }

 private:
  xcb_atom_t Atom(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, strlen(name), name), nullptr),
        &free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  QByteArray Title(xcb_window_t window) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256),
            nullptr),
        &free);
    if (!reply) return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
  }

  bool Viewable(xcb_window_t window) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> reply(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr),
        &free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  xcb_connection_t* connection_;
};

}  // namespace

// The built program, run as a user runs it: started, closed from its frame, its settings kept.
class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void closingSavesTheSettingsBesideTheProgram() {
    QTemporaryDir folder;
    const QString program = folder.filePath("parvion");
    QVERIFY(QFile::copy(PARVION_EXECUTABLE, program));
    QProcess process;
    process.setWorkingDirectory(QDir::tempPath());
    process.start(program, {});
    QVERIFY(process.waitForStarted());

    XDisplay display;
    QVERIFY(display.Usable());
    xcb_window_t window = XCB_WINDOW_NONE;
    QTRY_VERIFY_WITH_TIMEOUT((window = display.FindTopLevel("Wemlo")) != XCB_WINDOW_NONE, 20000);
    display.RequestClose(window);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QFile settings(folder.filePath("parvion.fig"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = settings.readAll().split('\n');
    QCOMPARE(lines.size(), 8);  // seven lines, each ended
    QCOMPARE(lines[0], QByteArray("10\r"));
    QCOMPARE(lines[1], QByteArray("10\r"));
    QCOMPARE(lines[2], QByteArray(" 1.00000000000000E+0003\r"));
    QCOMPARE(lines[5], QByteArray("8/1/2015\r"));
  }

  // Nothing the settings file held is lost: a damaged file is reported at start-up and kept as
  // parvion.fig.bad when the program closes, whatever its folder is called; a size limit fails the
  // save with a message, and the program still ends normally with the old file intact.
  void settingsFileKeepsFaith_data() {
    QTest::addColumn<QByteArray>("folderName");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("sizeLimit");  // bytes a file may reach; 0 for no limit
    QTest::addColumn<int>("errorsAtStart");
    QTest::addColumn<int>("errorsAtClose");
    QTest::addColumn<bool>("replaced");
    const QByteArray damaged = "10\r\n10\r\n1,000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n";
    const QByteArray clean = "10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n";
    QTest::newRow("damaged file kept aside") << QByteArray("program") << damaged << 0 << 2 << 0 << true;
    QTest::newRow("folder name not UTF-8") << QByteArray("caf\xe9 \xff") << damaged << 0 << 2 << 0 << true;
    QTest::newRow("file-size limit at close") << QByteArray("program") << clean << 40 << 0 << 1 << false;
  }

  void settingsFileKeepsFaith() {
    QFETCH(QByteArray, folderName);
    QFETCH(QByteArray, stored);
    QFETCH(int, sizeLimit);
    QFETCH(int, errorsAtStart);
    QFETCH(int, errorsAtClose);
    QFETCH(bool, replaced);
    namespace fs = std::filesystem;
    QTemporaryDir root;
    // Paths as bytes: a folder name that is not UTF-8 has no QString, so QTemporaryDir cannot
    // remove it either.
    const fs::path folder = fs::path(QFile::encodeName(root.path()).toStdString()) / folderName.toStdString();
    fs::create_directory(folder);
    struct Removal {
      const fs::path& path;
      ~Removal() { fs::remove_all(path); }
    } removal{folder};
    fs::copy_file(PARVION_EXECUTABLE, folder / "parvion");
    std::ofstream(folder / "parvion.fig", std::ios::binary) << stored.toStdString();

    QProcess process;
    const std::string folderBytes = folder.string();
    const rlimit limit{static_cast<rlim_t>(sizeLimit), static_cast<rlim_t>(sizeLimit)};
    process.setChildProcessModifier([folderBytes, limit] {
      if (::chdir(folderBytes.c_str()) != 0) ::_exit(126);
      if (limit.rlim_cur != 0) ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start("./parvion", {});
    QVERIFY(process.waitForStarted());

    QVERIFY(display_.Usable());
    xcb_window_t answered = XCB_WINDOW_NONE;
    CloseErrorBoxes(display_, errorsAtStart, answered);
    if (QTest::currentTestFailed()) return;
    xcb_window_t window = XCB_WINDOW_NONE;
    QTRY_VERIFY_WITH_TIMEOUT((window = display_.FindTopLevel("Wemlo")) != XCB_WINDOW_NONE, 20000);
    display_.RequestClose(window);
    CloseErrorBoxes(display_, errorsAtClose, answered);
    if (QTest::currentTestFailed()) return;
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const auto contents = [](const fs::path& path) {
      std::ifstream in(path, std::ios::binary);
      return QByteArray::fromStdString(
          {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    };
    QStringList names;
    for (const auto& entry : fs::directory_iterator(folder))
      names << QString::fromStdString(entry.path().filename());
    names.sort();
    if (replaced) {
      QCOMPARE(contents(folder / "parvion.fig.bad"), stored);
      QCOMPARE(contents(folder / "parvion.fig").split('\n')[2], QByteArray(" 1.00000000000000E+0003\r"));
      QCOMPARE(names, QStringList({"parvion", "parvion.fig", "parvion.fig.bad"}));
    } else {
      QCOMPARE(contents(folder / "parvion.fig"), stored);
      QCOMPARE(names, QStringList({"parvion", "parvion.fig"}));
    }
  }

 private:
  // Connected for the whole run: the display server resets whenever its last client leaves, and
  // refuses connections while it does.
  XDisplay display_;

  // Closes the next `count` error boxes as they appear, each a window titled with the program's
  // name, the way a window manager's close button would.
  static void CloseErrorBoxes(XDisplay& display, int count, xcb_window_t& answered) {
    for (int i = 0; i < count; ++i) {
      xcb_window_t box = XCB_WINDOW_NONE;
      QTRY_VERIFY_WITH_TIMEOUT((box = display.FindTopLevel("parvion")) != XCB_WINDOW_NONE && box != answered,
                               20000);
      display.RequestClose(box);
      answered = box;
    }
  }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
