// keyreset    sends a key release for every modifier the session's keyboard state
//             holds down, and prints the virtual keys it released (one per line).
//
// Typed keys reach wine from the X display. Alt+F4 closes the window under the
// pointer before the release of Alt arrives; with no window left to take it, the
// session keeps Alt down for good, and every key sent later (SendInput included)
// arrives as a system key. Tests that close windows that way run this after.
#include <windows.h>

#include <cstdio>

int main() {
  const WORD modifiers[] = {VK_LMENU,  VK_RMENU,  VK_MENU,  VK_LCONTROL, VK_RCONTROL, VK_CONTROL,
                            VK_LSHIFT, VK_RSHIFT, VK_SHIFT, VK_LWIN,     VK_RWIN};
  for (WORD vk : modifiers) {
    if ((GetAsyncKeyState(vk) & 0x8000) == 0) {
      continue;
    }
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    if (vk == VK_RMENU || vk == VK_RCONTROL || vk == VK_LWIN || vk == VK_RWIN) {
      input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    }
    SendInput(1, &input, sizeof input);
    std::printf("%u\n", static_cast<unsigned>(vk));
  }
  return 0;
}
