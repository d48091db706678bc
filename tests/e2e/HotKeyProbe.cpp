// Whether the hot key Ctrl+<letter> is taken: exits 0 when another client
// holds its grab on the root window, 1 when it is free, 2 without a display
// or such a key. The program grabs its hot keys when its window becomes
// active, so the end-to-end runs wait with this for that moment.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The key code whose first symbol is the letter, or 0.
xcb_keycode_t KeyCodeOf(xcb_connection_t* c, char letter) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int first = setup->min_keycode, count = setup->max_keycode - first + 1;
  auto* map = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, xcb_keycode_t(first), std::uint8_t(count)), nullptr);
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  const int per = map->keysyms_per_keycode;
  const int total = xcb_get_keyboard_mapping_keysyms_length(map);
  xcb_keycode_t code = 0;
  for (int i = 0; per > 0 && i < count && (i + 1) * per <= total && !code; ++i)
    if (syms[i * per] == xcb_keysym_t(letter)) code = xcb_keycode_t(first + i);
  std::free(map);  // allocated by xcb
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strlen(argv[1]) != 1) return 2;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 2;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_keycode_t code = KeyCodeOf(c, argv[1][0]);
  bool taken = false;
  if (code) {
    // Grabbed and given back in one write, so that the program's own grab
    // cannot come between the two.
    const auto cookie = xcb_grab_key_checked(c, 1, root, XCB_MOD_MASK_CONTROL, code, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC);
    xcb_ungrab_key(c, code, root, XCB_MOD_MASK_CONTROL);
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    taken = error && error->error_code == XCB_ACCESS;
    std::free(error);
  }
  xcb_disconnect(c);
  return code ? (taken ? 0 : 1) : 2;
}
