// SPDX-License-Identifier: MIT
#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

// How long a test waits for a real program's window, paint or exit: long enough for a start under
// the sanitizers on a busy machine; a wait ends as soon as what it waits for has happened.
constexpr int Patience = 60000;  // milliseconds

// Talks to the display the way a window manager would, to close the program's window.
class XDisplay {
 public:
  // The display named in DISPLAY, or the one named.
  explicit XDisplay(const char* name = nullptr) : connection_(xcb_connect(name, nullptr)) {}
  ~XDisplay() { xcb_disconnect(connection_); }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool Usable() const { return xcb_connection_has_error(connection_) == 0; }

  // Whether a window manager has announced itself on the root window.
  bool HasWindowManager() {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    return Property(root, Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).size() == sizeof(xcb_window_t);
  }

  // The shown window of one process, whatever else runs on the display.
  xcb_window_t FindTopLevelOf(qint64 processId) {
    return FindTopLevelWhere([&](xcb_window_t window) { return ProcessId(window) == processId; });
  }

  // One process's shown window other than the one given: a menu it opened, a box.
  xcb_window_t FindTopLevelOtherThan(xcb_window_t known, qint64 processId) {
    return FindTopLevelWhere(
        [&](xcb_window_t window) { return window != known && ProcessId(window) == processId; });
  }

  // One process's shown window of that title: other tests may show windows so titled at the same time.
  xcb_window_t FindTopLevel(const QByteArray& title, qint64 processId) {
    return FindTopLevelWhere(
        [&](xcb_window_t window) { return Title(window) == title && ProcessId(window) == processId; });
  }

  // Whether a window carries an icon for the desktop to show.
  bool HasIcon(xcb_window_t window) {
    return !Property(window, Atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL).isEmpty();
  }

  // The class half of WM_CLASS, by which a desktop matches a window to its menu entry.
  QByteArray WindowClass(xcb_window_t window) {
    const QList<QByteArray> instanceAndClass =
        Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    return instanceAndClass.size() >= 2 ? instanceAndClass[1] : QByteArray();
  }

  // Where the window's top-left corner is on the screen.
  QPoint Position(xcb_window_t window) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> reply(
        xcb_translate_coordinates_reply(connection_,
                                        xcb_translate_coordinates(connection_, window, root, 0, 0), nullptr),
        &free);
    return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(INT_MIN, INT_MIN);
  }

  // Gives the window the keyboard, as a window manager does when it is clicked.
  void Focus(xcb_window_t window) {
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(connection_);
  }

  // The window that has the keyboard.
  xcb_window_t InputFocus() {
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &free);
    return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
  }

  // Presses the keys together, as a keyboard does, then lets them go in reverse order.
  void PressKeys(const QList<xcb_keysym_t>& chord) {
    for (const xcb_keysym_t keysym : chord) {
      xcb_test_fake_input(connection_, XCB_KEY_PRESS, Keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    for (auto keysym = chord.rbegin(); keysym != chord.rend(); ++keysym) {
      xcb_test_fake_input(connection_, XCB_KEY_RELEASE, Keycode(*keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                          0);
    }
    xcb_flush(connection_);
  }

  // The pixels of the window's lower 151 rows, where the results panel sits, without the text cursor.
  QByteArray ResultsPanelPixels(xcb_window_t window) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr), &free);
    if (!geometry || geometry->height < 151) return {};
    std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> image(
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 13,
                                          static_cast<int16_t>(geometry->height - 151), 397, 137, ~0U),
                            nullptr),
        &free);
    if (!image) return {};
    return QByteArray(reinterpret_cast<const char*>(xcb_get_image_data(image.get())),
                      xcb_get_image_data_length(image.get()));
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
  xcb_keycode_t Keycode(xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> mapping(
        xcb_get_keyboard_mapping_reply(
            connection_,
            xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<uint8_t>(count)), nullptr),
        &free);
    if (!mapping) return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(mapping.get()); ++i) {
      if (keysyms[i] == keysym)
        return static_cast<xcb_keycode_t>(setup->min_keycode + i / mapping->keysyms_per_keycode);
    }
    return 0;
  }

  xcb_atom_t Atom(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, strlen(name), name), nullptr),
        &free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  // A window manager puts each top-level window into a frame of its own, a level or two down.
  template <typename Predicate>
  xcb_window_t FindTopLevelWhere(Predicate matches) {
    return FindWhere(xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root, matches, 3);
  }

  template <typename Predicate>
  xcb_window_t FindWhere(xcb_window_t parent, Predicate& matches, int depth) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr), &free);
    if (!tree) return XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
      if (matches(children[i]) && Viewable(children[i])) return children[i];
    }
    if (depth <= 1) return XCB_WINDOW_NONE;
    for (int i = 0; i < count; ++i) {
      if (!Viewable(children[i])) continue;
      const xcb_window_t found = FindWhere(children[i], matches, depth - 1);
      if (found != XCB_WINDOW_NONE) return found;
    }
    return XCB_WINDOW_NONE;
  }

  // The toolkit stores its process id on every top-level window it creates.
  qint64 ProcessId(xcb_window_t window) {
    const QByteArray pid = Property(window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    quint32 value = 0;
    if (pid.size() != sizeof value) return -1;
    std::memcpy(&value, pid.constData(), sizeof value);
    return value;
  }

  QByteArray Title(xcb_window_t window) { return Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING); }

  QByteArray Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, property, type, 0, 256),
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
