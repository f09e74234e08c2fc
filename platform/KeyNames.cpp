#include "platform/KeyNames.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace quillo {

namespace {

struct Key {
    int code;
    unsigned long sym;
};

const std::unordered_map<std::string, Key>& keyTable()
{
    static const std::unordered_map<std::string, Key> table = [] {
        std::unordered_map<std::string, Key> t = {
            {"ENTER", {13, XK_Return}},
            {"TAB", {9, XK_Tab}},
            {"ESC", {27, XK_Escape}},
            {"BACK", {8, XK_BackSpace}},
            {"SPACE", {32, XK_space}},
            {"SHIFT", {16, XK_Shift_L}},
            {"CONTROL", {17, XK_Control_L}},
            {"ALT", {18, XK_Alt_L}},
            {"PAUSE", {19, XK_Pause}},
            {"CAPITAL", {20, XK_Caps_Lock}},
            {"END", {35, XK_End}},
            {"HOME", {36, XK_Home}},
            {"LEFT", {37, XK_Left}},
            {"UP", {38, XK_Up}},
            {"RIGHT", {39, XK_Right}},
            {"DOWN", {40, XK_Down}},
            {"PRINT", {42, XK_Print}},
            {"EXECUTE", {43, XK_Execute}},
            {"SNAPSHOT", {44, XK_Print}},
            {"INSERT", {45, XK_Insert}},
            {"DELETE", {46, XK_Delete}},
            {"HELP", {47, XK_Help}},
            {"LWIN", {91, XK_Super_L}},
            {"RWIN", {92, XK_Super_R}},
            {"APPS", {93, XK_Menu}},
            {"MULTIPLY", {106, XK_KP_Multiply}},
            {"ADD", {107, XK_KP_Add}},
            {"SUBTRACT", {109, XK_KP_Subtract}},
            {"DECIMAL", {110, XK_KP_Decimal}},
            {"DIVIDE", {111, XK_KP_Divide}},
            {"NUMLOCK", {144, XK_Num_Lock}},
            {"SCROLL", {145, XK_Scroll_Lock}},
            {"LSHIFT", {160, XK_Shift_L}},
            {"RSHIFT", {161, XK_Shift_R}},
            {"LCONTROL", {162, XK_Control_L}},
            {"RCONTROL", {163, XK_Control_R}},
            {"LMENU", {164, XK_Alt_L}},
            {"RMENU", {165, XK_Alt_R}},
            // No input-method key exists here; the name is known but types nothing.
            {"PROCESSKEY", {229, 0}},
            {"ATTN", {246, 0xfd0e /* 3270_Attn */}},
            {"PLAY", {250, XF86XK_AudioPlay}},
            {"ZOOM", {251, XF86XK_ZoomIn}},
        };
        for (int i = 0; i <= 9; ++i) {
            t[std::string("NUMPAD").append(std::to_string(i))] = {96 + i, XK_KP_0 + unsigned(i)};
            t[std::string(1, char('0' + i))] = {48 + i, XK_0 + unsigned(i)};
        }
        for (int i = 1; i <= 24; ++i)
            t[std::string("F").append(std::to_string(i))] = {111 + i, XK_F1 + unsigned(i - 1)};
        for (char c = 'A'; c <= 'Z'; ++c)
            t[std::string(1, c)] = {int(c), XK_a + unsigned(c - 'A')};
        return t;
    }();
    return table;
}

} // namespace

int VirtualKeyCode(const std::string& name)
{
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    const auto it = keyTable().find(upper);
    return it == keyTable().end() ? 0 : it->second.code;
}

unsigned long KeySymForVirtualKey(int code)
{
    if (code == 0)
        return 0;
    for (const auto& [name, key] : keyTable())
        if (key.code == code && key.sym != 0)
            return key.sym;
    return 0;
}

int KeyNameCount()
{
    return int(keyTable().size());
}

} // namespace quillo
