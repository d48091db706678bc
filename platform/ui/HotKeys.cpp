/*
 * Provides numbered global atoms, posted messages and hot keys on top of Qt. RegisterHotKey keeps
 * each hot key in a table keyed by id. When Qt runs on xcb and libxcb's functions resolve, the key
 * is also grabbed on the root window, and a native filter turns its presses into DispatchHotKey
 * calls. Without that, an event filter on the application object matches key presses made inside
 * the program. DispatchHotKey posts at most one WM_HOTKEY per id until the same filter takes it
 * off the queue and hands it, like any other message posted to the application object, to the hook
 * set by SetApplicationMessageHook.
 */
#include "platform/ui/HotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "platform/ui/Application.h"

namespace ui {
namespace {

// --- atoms

struct TAtomEntry {
  // Text maps to one atom; Count is the number of GlobalAddAtom calls for it not yet matched by
  // GlobalDeleteAtom.
  std::string Text;
  int Count = 0;
};
// Atoms are handed out lowest free number first in this range, so at most 0x4000 strings exist at
// once.
constexpr int kFirstAtom = 0xC000;
constexpr int kLastAtom = 0xFFFF;
std::map<int, TAtomEntry>& Atoms() {
  static std::map<int, TAtomEntry> atoms;
  return atoms;
}

// --- the message hook

TMessageHook& Hook() {
  static TMessageHook hook;
  return hook;
}

// The hot keys posted and not yet taken off the queue.
std::set<int>& Pending() {
  // An id is here from DispatchHotKey until its WM_HOTKEY reaches the filter; while it is here,
  // further presses of that key are dropped.
  static std::set<int> pending;
  return pending;
}

void RunHook(TMessage& message) {
  bool handled = false;
  // Without a hook the message is dropped. The hook runs inside Protect.
  if (Hook()) Protect([&] { Hook()(message, handled); });
}

// Takes the messages posted to the application object off the queue.
class TApplicationFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// --- registered keys

struct THotKey {
  QPointer<QWidget> Window;
  unsigned Modifiers = 0;
  unsigned Key = 0;
  std::vector<std::uint8_t> KeyCodes;  // grabbed on the root window
};
std::map<int, THotKey>& Keys() {
  static std::map<int, THotKey> keys;
  return keys;
}

unsigned ModifiersOf(Qt::KeyboardModifiers mods) {
  unsigned m = 0;
  if (mods & Qt::ControlModifier) m |= MOD_CONTROL;
  if (mods & Qt::ShiftModifier) m |= MOD_SHIFT;
  if (mods & Qt::AltModifier) m |= MOD_ALT;
  return m;
}

bool TApplicationFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == TMessageEvent::kType && watched == QCoreApplication::instance()) {
    const auto* m = static_cast<const TMessageEvent*>(event);
    if (m->Msg == WM_HOTKEY) {
      // The id leaves Pending before the modal check, so a press swallowed under a dialog does not
      // block the key's later presses.
      Pending().erase(int(m->WParam));
      // Under an open form or dialog of the program the key would act on
      // the window behind it: it does nothing.
      if (ModalRunning()) return true;
    }
    TMessage message{m->Msg, m->WParam, m->LParam, 0, nullptr};
    RunHook(message);
    // Returning true consumes the event, so messages posted to the application object reach only
    // the hook.
    return true;
  }
  // Without a system-wide grab the keys are taken wherever the program has
  // the focus, also in its modal dialogs (where they then do nothing, as
  // under a grab).
  if (event->type() == QEvent::KeyPress && !HotKeysSystemWide()) {
    auto* k = static_cast<QKeyEvent*>(event);
    const unsigned mods = ModifiersOf(k->modifiers());
    // RegisterHotKey refuses a second id for the same key and modifiers, so at most one entry
    // matches.
    for (const auto& [id, key] : Keys()) {
      if (key.Key == unsigned(k->key()) && key.Modifiers == mods) {
        DispatchHotKey(id);
        return true;
      }
    }
  }
  return false;
}

void InstallApplicationFilter() {
  static TApplicationFilter* filter = nullptr;
  // If there is no application object yet, nothing is installed and a later call tries again. The
  // filter is parented to the application, which deletes it.
  if (filter || !QCoreApplication::instance()) return;
  filter = new TApplicationFilter;
  filter->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

// --- X11: the core xcb calls, taken from the library Qt's platform plugin
// has loaded already, so the program needs no X libraries of its own.

struct TXcb {
  decltype(&xcb_get_setup) GetSetup = nullptr;
  decltype(&xcb_setup_roots_iterator) RootsIterator = nullptr;
  decltype(&xcb_get_keyboard_mapping) GetKeyboardMapping = nullptr;
  decltype(&xcb_get_keyboard_mapping_reply) GetKeyboardMappingReply = nullptr;
  decltype(&xcb_get_keyboard_mapping_keysyms) MappingKeysyms = nullptr;
  decltype(&xcb_get_keyboard_mapping_keysyms_length) MappingKeysymsLength = nullptr;
  decltype(&xcb_grab_key_checked) GrabKeyChecked = nullptr;
  decltype(&xcb_ungrab_key) UngrabKey = nullptr;
  decltype(&xcb_request_check) RequestCheck = nullptr;
  decltype(&xcb_flush) Flush = nullptr;
  xcb_connection_t* Connection = nullptr;
  xcb_window_t Root = 0;
  bool Bound = false;
};

template <class F>
bool Resolve(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

xcb_connection_t* QtConnection() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // On any platform other than xcb the connection is null, Bound stays false and hot keys fall
  // back to in-program key presses.
  if (!app || QGuiApplication::platformName() != "xcb") return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

TXcb& Xcb() {
  static TXcb x = [] {
    TXcb r;
    r.Connection = QtConnection();
    if (!r.Connection) return r;
    // RTLD_NOLOAD takes the copy Qt has already loaded; a fresh load is tried only when none is
    // present.
    void* lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) lib = dlopen("libxcb.so.1", RTLD_LAZY);
    if (!lib) return r;
    // Bound is true only when every function resolves; the && chain stops at the first missing
    // one.
    r.Bound = Resolve(lib, "xcb_get_setup", r.GetSetup) &&
              Resolve(lib, "xcb_setup_roots_iterator", r.RootsIterator) &&
              Resolve(lib, "xcb_get_keyboard_mapping", r.GetKeyboardMapping) &&
              Resolve(lib, "xcb_get_keyboard_mapping_reply", r.GetKeyboardMappingReply) &&
              Resolve(lib, "xcb_get_keyboard_mapping_keysyms", r.MappingKeysyms) &&
              Resolve(lib, "xcb_get_keyboard_mapping_keysyms_length", r.MappingKeysymsLength) &&
              Resolve(lib, "xcb_grab_key_checked", r.GrabKeyChecked) &&
              Resolve(lib, "xcb_ungrab_key", r.UngrabKey) &&
              Resolve(lib, "xcb_request_check", r.RequestCheck) && Resolve(lib, "xcb_flush", r.Flush);
    // Keys are grabbed on the first screen's root window.
    if (r.Bound) r.Root = r.RootsIterator(r.GetSetup(r.Connection)).data->root;
    return r;
  }();
  return x;
}

// Key codes that produce the letter or digit key (either case).
std::vector<std::uint8_t> KeyCodesFor(TXcb& x, unsigned key) {
  std::vector<std::uint8_t> codes;
  const xcb_setup_t* setup = x.GetSetup(x.Connection);
  // Key codes lie in 8..255 under X, so first and count both fit the uint8 casts; for example, a
  // range of 8 to 255 gives count 248.
  const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
  auto* reply = x.GetKeyboardMappingReply(
      x.Connection, x.GetKeyboardMapping(x.Connection, std::uint8_t(first), std::uint8_t(count)), nullptr);
  if (!reply) return codes;
  const xcb_keysym_t* syms = x.MappingKeysyms(reply);
  const int per = reply->keysyms_per_keycode;
  const int total = x.MappingKeysymsLength(reply);
  // Latin letter keysyms equal their ASCII codes, so 'A' (0x41) also matches the unshifted 'a'
  // (0x61).
  const xcb_keysym_t lower = (key >= 'A' && key <= 'Z') ? key + 32 : key;
  // The bound on total stops the scan when the reply holds fewer symbols than count times per.
  for (int i = 0; per > 0 && i < count && (i + 1) * per <= total; ++i) {
    // Only the first two columns, unshifted and shifted, are compared.
    for (int j = 0; j < per && j < 2; ++j) {
      const xcb_keysym_t s = syms[i * per + j];
      if (s == lower || s == key) {
        codes.push_back(std::uint8_t(first + i));
        break;
      }
    }
  }
  free(reply);  // allocated by xcb
  return codes;
}

std::uint16_t XMods(unsigned modifiers) {
  std::uint16_t m = 0;
  if (modifiers & MOD_CONTROL) m |= XCB_MOD_MASK_CONTROL;
  if (modifiers & MOD_SHIFT) m |= XCB_MOD_MASK_SHIFT;
  // Alt is taken as Mod1.
  if (modifiers & MOD_ALT) m |= XCB_MOD_MASK_1;
  return m;
}

// Caps Lock and Num Lock must not stop a hot key.
constexpr std::uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                           XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

bool GrabKeys(THotKey& key) {
  TXcb& x = Xcb();
  const auto codes = KeyCodesFor(x, key.Key);
  if (codes.empty()) return false;
  bool ok = true;
  std::vector<std::uint8_t> grabbed;
  for (std::uint8_t code : codes) {
    for (std::uint16_t lock : kLockVariants) {
      // Each key code is grabbed four times, once per lock combination, giving for example 8 grabs
      // for a letter on two key codes.
      auto cookie = x.GrabKeyChecked(x.Connection, 1, x.Root, XMods(key.Modifiers) | lock, code,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      // A grab can fail when another client already holds the same combination; the remaining
      // grabs are still attempted.
      if (xcb_generic_error_t* error = x.RequestCheck(x.Connection, cookie)) {
        free(error);
        ok = false;
      }
    }
    // A code is recorded even when some of its grabs failed, so UngrabKeys can release the ones
    // that succeeded.
    grabbed.push_back(code);
  }
  key.KeyCodes = grabbed;
  x.Flush(x.Connection);
  return ok;
}

void UngrabKeys(THotKey& key) {
  TXcb& x = Xcb();
  for (std::uint8_t code : key.KeyCodes)
    for (std::uint16_t lock : kLockVariants)
      x.UngrabKey(x.Connection, code, x.Root, XMods(key.Modifiers) | lock);
  key.KeyCodes.clear();
  x.Flush(x.Connection);
}

// Turns grabbed key presses into hot-key messages before Qt sees them.
class TX11KeyFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks a sent event and is masked off so sent key events match too.
    const auto kind = ev->response_type & ~0x80;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    auto* k = reinterpret_cast<xcb_key_press_event_t*>(ev);
    // Only Ctrl, Shift and Alt are compared, so lock states never stop a match.
    const std::uint16_t mods =
        k->state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1);
    for (const auto& [id, key] : Keys()) {
      if (XMods(key.Modifiers) != mods) continue;
      for (std::uint8_t code : key.KeyCodes) {
        if (code != k->detail) continue;
        if (kind == XCB_KEY_PRESS) DispatchHotKey(id);
        // A release of the key is consumed as well, so Qt sees neither half of a hot-key press.
        return true;
      }
    }
    return false;
  }
};

void InstallX11Filter() {
  // The filter lives in a static and stays installed until the program ends.
  static std::unique_ptr<TX11KeyFilter> filter;
  if (filter || !QCoreApplication::instance()) return;
  filter = std::make_unique<TX11KeyFilter>();
  QCoreApplication::instance()->installNativeEventFilter(filter.get());
}

}  // namespace

void PostMessage(QObject* target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  if (!target) return;
  // The queue takes ownership of the event.
  QCoreApplication::postEvent(target, new TMessageEvent(msg, wParam, lParam));
}

int GlobalAddAtom(const std::string& text) {
  // An empty name gets 0, the same answer as a full atom table.
  if (text.empty()) return 0;
  auto& atoms = Atoms();
  // Adding an existing text raises its count and returns the same number.
  for (auto& [atom, entry] : atoms) {
    if (entry.Text == text) {
      ++entry.Count;
      return atom;
    }
  }
  for (int atom = kFirstAtom; atom <= kLastAtom; ++atom) {
    if (!atoms.count(atom)) {
      atoms[atom] = {text, 1};
      return atom;
    }
  }
  return 0;
}

void GlobalDeleteAtom(int atom) {
  auto& atoms = Atoms();
  auto it = atoms.find(atom);
  // An atom is removed only when its count drops to zero; an unknown number is ignored.
  if (it != atoms.end() && --it->second.Count <= 0) atoms.erase(it);
}

std::string GlobalAtomName(int atom) {
  auto it = Atoms().find(atom);
  return it == Atoms().end() ? std::string() : it->second.Text;
}

void SetApplicationMessageHook(TMessageHook hook) {
  Hook() = std::move(hook);
  InstallApplicationFilter();
}

bool HotKeysSystemWide() { return Xcb().Bound; }

bool RegisterHotKey(QWidget* window, int id, unsigned modifiers, unsigned key) {
  // A used id or an already registered key and modifier pair is refused.
  if (Keys().count(id)) return false;
  for (const auto& [other, k] : Keys())
    if (k.Modifiers == modifiers && k.Key == key) return false;
  InstallApplicationFilter();
  THotKey entry{window, modifiers, key, {}};
  if (HotKeysSystemWide()) {
    InstallX11Filter();
    if (!GrabKeys(entry)) {
      // The grabs recorded for this entry are released before refusing, so a failed registration
      // leaves no grab behind.
      UngrabKeys(entry);
      return false;
    }
  }
  Keys()[id] = entry;
  return true;
}

// The window is not looked at; the id alone selects the key.
bool UnregisterHotKey(QWidget*, int id) {
  auto it = Keys().find(id);
  if (it == Keys().end()) return false;
  if (HotKeysSystemWide()) UngrabKeys(it->second);
  Keys().erase(it);
  return true;
}

void DispatchHotKey(int id) {
  InstallApplicationFilter();
  // A held key repeats faster than a slow command runs: the repeats that
  // come while the command runs are one press, so the command stops with
  // the key instead of running on through a queue of them.
  if (!Pending().insert(id).second) return;
  // The message goes to the application object, where TApplicationFilter takes it off the queue.
  PostMessage(QCoreApplication::instance(), WM_HOTKEY, std::uintptr_t(id), 0);
}

}  // namespace ui
