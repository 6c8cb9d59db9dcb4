// What a message box shows, read from its dialog window once it is up: the
// owner's caption, the caption, the text, the icon and the buttons, as one
// line for a test to compare, e.g.
//   owner=none caption="Error" text="Failed to create window" icon=exclamation buttons=OK
#pragma once

#include <windows.h>

#include <string>

namespace message_box {

inline std::string quoted(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    std::string out = "\"";
    for (const char *c = text; *c; ++c) {
        if (*c == '\n')
            out += "\\n";
        else if (*c == '\r')
            out += "\\r";
        else {
            if (*c == '"' || *c == '\\')
                out += '\\';
            out += *c;
        }
    }
    return out + "\"";
}

inline const char *iconName(HICON icon) {
    struct Known {
        LPCSTR id;
        const char *name;
    };
    static const Known known[] = {{IDI_EXCLAMATION, "exclamation"},
                                  {IDI_HAND, "hand"},
                                  {IDI_QUESTION, "question"},
                                  {IDI_ASTERISK, "asterisk"}};
    for (const Known &k : known) {
        if (icon == LoadIconA(nullptr, k.id))
            return k.name;
    }
    return icon ? "other" : "none";
}

inline const char *buttonName(int id) {
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "other";
    }
}

// Whether the window is a dialog box (the class of a message box).
inline bool isDialog(HWND window) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return lstrcmpA(name, "#32770") == 0;
}

inline std::string describe(HWND box) {
    const HWND owner = GetWindow(box, GW_OWNER);
    std::string text = "\"\"", icon = "none", buttons;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if (!(style & WS_VISIBLE))
            continue;
        char name[16] = {};
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            icon = iconName(reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)));
        } else if (lstrcmpiA(name, "Static") == 0) {
            text = quoted(child);
        } else if (lstrcmpiA(name, "Button") == 0) {
            if (!buttons.empty())
                buttons += ',';
            buttons += buttonName(GetDlgCtrlID(child));
        }
    }
    std::string line = "owner=";
    line.append(owner ? quoted(owner) : "none");
    line.append(" caption=").append(quoted(box));
    line.append(" text=").append(text);
    line.append(" icon=").append(icon);
    line.append(" buttons=").append(buttons.empty() ? "none" : buttons);
    return line;
}

}  // namespace message_box
