// The colour dialog (ChooseColorA): 48 basic and 16 custom colours, and the
// full-open part with the hue and saturation field, the luminance bar, the
// sample and the RGB and HSL boxes. The swatches, the field, the bar and
// the sample are windows of one small class that asks the dialog for the
// colours it draws.

#include "platform/dialogs/colour_dialog.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/dialogs/commdlg_defs.h"
#include "platform/dialogs/template_writer.h"
#include "platform/gdi/gdi_api.h"
#include "platform/user/dialog_api.h"

namespace vlx::platform::dialogs {

// Lets the user pick a colour and hands it back in the caller's CHOOSECOLORA, leaving a reason in
// the thread's error code on failure. ChooseColorA checks the record, sets up a TColourDialog on
// its stack and runs a modal dialog from a template built in memory; ColourProc puts the caller's
// hook in front of Own, which does the work. Clicks on the drawn parts reach Own as WM_COMMAND and
// change Colour and Hls together; ShowColour then refreshes the boxes and invalidates the parts,
// which paint from that same state. The state pointer has to be in DWLP_USER before a part can
// draw anything.
extern thread_local DWORD gExtendedError;

namespace {

// 240 divides evenly by 6, so a sixth of the hue circle is 40 steps and a third is 80, and the
// sector limits below are exact integers.
constexpr int kScale = 240;
// The hue given to greys, which have none of their own: 160.
constexpr int kUndefinedHue = kScale * 2 / 3;

// Gives one channel on the 0..240 scale from the low value n1, the high value n2 and a hue already
// shifted for that channel. It climbs over 0..39, stays at n2 up to 119, falls until 159 and stays
// at n1 for the rest; the added 20 rounds the division by 40.
int HueToRgb(int n1, int n2, int hue) {
    // One wrap in each direction is enough because HlsToRgb passes a hue of 0..239 shifted by at
    // most 80, so the input lies in -80..319.
    if (hue < 0) hue += kScale;
    if (hue > kScale) hue -= kScale;
    if (hue < kScale / 6) return n1 + (((n2 - n1) * hue + kScale / 12) / (kScale / 6));
    if (hue < kScale / 2) return n2;
    if (hue < kScale * 2 / 3) return n1 + (((n2 - n1) * (kScale * 2 / 3 - hue) + kScale / 12) / (kScale / 6));
    return n1;
}

}  // namespace

THls RgbToHls(COLORREF rgb) {
    const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    THls out;
    // Rounded mean of the largest and smallest channel: for RGB(255, 128, 0) it is (255 * 240 +
    // 255) / 510 = 120.
    out.Luminance = ((hi + lo) * kScale + 255) / (2 * 255);
    // Greys leave here with saturation 0. This also keeps the divisions below off zero, since hi +
    // lo is 0 only for black, 510 - hi - lo is 0 only for white, and range is 0 for every grey.
    if (hi == lo) {
        out.Hue = kUndefinedHue;
        return out;
    }
    const int range = hi - lo;
    if (out.Luminance <= kScale / 2)
        out.Saturation = (range * kScale + (hi + lo) / 2) / (hi + lo);
    else
        out.Saturation = (range * kScale + (2 * 255 - hi - lo) / 2) / (2 * 255 - hi - lo);
    // Each of these is a channel's distance below the maximum, scaled to 0..40. For RGB(255, 128,
    // 0) they are rd 0, gd 20 and bd 40.
    const int rd = ((hi - r) * (kScale / 6) + range / 2) / range;
    const int gd = ((hi - g) * (kScale / 6) + range / 2) / range;
    const int bd = ((hi - b) * (kScale / 6) + range / 2) / range;
    // The largest channel picks the third of the circle (red at 0, green at 80, blue at 160) and
    // the other two shift the hue by up to 40 either way. With red largest, 40 - 20 gives hue 20
    // for RGB(255, 128, 0).
    int h = r == hi ? bd - gd : g == hi ? kScale / 3 + rd - bd : kScale * 2 / 3 + gd - rd;
    // Reds that lean towards blue come out negative: RGB(255, 0, 128) gives 20 - 40 = -20, which
    // becomes 220.
    if (h < 0) h += kScale;
    if (h >= kScale) h -= kScale;
    out.Hue = h;
    out.Saturation = std::clamp(out.Saturation, 0, kScale);
    return out;
}

COLORREF HlsToRgb(const THls& hls) {
    // Out-of-range members are pulled into range first, which the single wrap in HueToRgb depends
    // on.
    const int h = std::clamp(hls.Hue, 0, kScale - 1), l = std::clamp(hls.Luminance, 0, kScale),
              s = std::clamp(hls.Saturation, 0, kScale);
    // Without saturation the hue has no effect, so a grey is scaled straight from the luminance:
    // 120 gives (120 * 255 + 120) / 240 = 128.
    if (s == 0) {
        const int v = (l * 255 + kScale / 2) / kScale;
        return RGB(v, v, v);
    }
    // m2 is the highest channel value and m1 the lowest, placed evenly around the luminance. For
    // hue 20, luminance 120 and saturation 240 they are 240 and 0; red then reads hue 100 and gets
    // 255, green reads 20 and gets 128, blue reads -60, wrapped to 180, and gets 0.
    const int m2 = l <= kScale / 2 ? (l * (kScale + s) + kScale / 2) / kScale : l + s - (l * s + kScale / 2) / kScale;
    const int m1 = 2 * l - m2;
    auto channel = [&](int hue) { return std::clamp((HueToRgb(m1, m2, hue) * 255 + kScale / 2) / kScale, 0, 255); };
    return RGB(channel(h + kScale / 3), channel(h), channel(h - kScale / 3));
}

COLORREF BasicColour(int index) {
    // Eight hues in five shades, and a row of greys.
    static constexpr int kHues[8] = {0, 20, 40, 80, 120, 140, 160, 200};
    static constexpr int kLums[5] = {200, 160, 120, 80, 40};
    // Indexes outside the table are clamped, so SwatchColour can pass on an id that is not a
    // swatch without reading past the arrays.
    index = std::clamp(index, 0, 47);
    // Index 17 is row 2, column 1: hue 20 at luminance 120 and full saturation, which is RGB(255,
    // 128, 0).
    const int row = index / 8, column = index % 8;
    if (row == 5) {
        // The greys run from black in column 0 to white in column 7; column 1 is 255 / 7 = 36.
        const int v = column * 255 / 7;
        return RGB(v, v, v);
    }
    return HlsToRgb(THls{kHues[column], kLums[row], kScale});
}

namespace {

const char16_t kPartClass[] = u"VlxColourPart";

// The state of one open dialog. It lives on the stack of ChooseColorA and is reached through
// DWLP_USER, so it is valid just as long as the modal call runs.
struct TColourDialog {
    CHOOSECOLORA* Cc = nullptr;
    std::array<COLORREF, 16> Custom{};
    COLORREF Colour = 0;
    // Kept beside Colour rather than worked out from it on demand, because the way back from RGB
    // loses information: a grey always reads as hue 160, so dragging the luminance to white and
    // back would lose the chosen hue.
    THls Hls{};
    int SelectedSwatch = -1;  // an id, or -1
    // Index of the custom slot the next "Add to Custom Colors" overwrites; a click on a custom
    // swatch sets it.
    int NextCustom = 0;
    bool Full = false;
    // Set while ShowColour writes the boxes. The writes raise EN_CHANGE at once, and BoxChanged
    // must not take those for typing.
    bool Updating = false;
    SIZE BasicSize{}, FullSize{};
};

// Null until WM_INITDIALOG has stored the pointer. Messages reach the dialog and its parts before
// that, so callers test the result.
TColourDialog* DialogOf(HWND dialog) {
    return dialog ? reinterpret_cast<TColourDialog*>(GetWindowLongPtrW(dialog, DWLP_USER)) : nullptr;
}

COLORREF SwatchColour(const TColourDialog& d, int id) {
    if (id >= kCustomSwatch && id < kCustomSwatch + 16) return d.Custom[size_t(id - kCustomSwatch)];
    return BasicColour(id - kBasicSwatch);
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    const HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void PaintField(HDC dc, const RECT& r, const TColourDialog& d) {
    const int w = r.right, h = r.bottom;
    if (w <= 0 || h <= 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so row 0 of the pixels is the top line of the
    // field.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const int sat = kScale - y * kScale / std::max(1, h - 1);
        for (int x = 0; x < w; ++x) {
            const COLORREF c = HlsToRgb(THls{x * (kScale - 1) / std::max(1, w - 1), kScale / 2, sat});
            // The 32-bit DIB wants red in bits 16 to 23 and blue in the low byte, the reverse of a
            // COLORREF, so the channels are repacked.
            pixels[size_t(y) * size_t(w) + size_t(x)] =
                    (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        }
    }
    SetDIBitsToDevice(dc, 0, 0, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), pixels.data(), &info, DIB_RGB_COLORS);
    // The cross at the current hue and saturation.
    const int cx = d.Hls.Hue * (w - 1) / (kScale - 1), cy = (kScale - d.Hls.Saturation) * (h - 1) / kScale;
    const RECT bars[] = {{cx - 8, cy - 1, cx - 3, cy + 1},
                         {cx + 3, cy - 1, cx + 8, cy + 1},
                         {cx - 1, cy - 8, cx + 1, cy - 3},
                         {cx - 1, cy + 3, cx + 1, cy + 8}};
    for (const RECT& b : bars) Fill(dc, b, RGB(0, 0, 0));
}

void PaintLuminance(HDC dc, const RECT& r, const TColourDialog& d) {
    // The right 6 pixels are kept for the marker; the bar is at least one pixel wide in a very
    // narrow window.
    const int w = r.right, h = r.bottom, barW = std::max(1, w - 6);
    for (int y = 0; y < h; ++y) {
        const int lum = kScale - y * kScale / std::max(1, h - 1);
        const RECT line{0, y, barW, y + 1};
        // Each line shows the current hue and saturation at its own luminance, so the bar has to
        // be repainted when either changes. ShowColour does that.
        Fill(dc, line, HlsToRgb(THls{d.Hls.Hue, lum, d.Hls.Saturation}));
    }
    const RECT rest{barW, 0, w, h};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
    const int my = (kScale - d.Hls.Luminance) * (h - 1) / kScale;
    // Five lines high around the current luminance, cut at the ends of the window.
    const RECT mark{barW + 1, std::max(0, my - 2), w, std::min(h, my + 3)};
    Fill(dc, mark, RGB(0, 0, 0));
}

// Window procedure of all the drawn parts; the control id decides what is painted. It holds no
// colour itself: it paints from the parent's TColourDialog and turns the mouse into BN_CLICKED
// commands to the parent.
LRESULT PartProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int id = GetDlgCtrlID(hwnd);
    TColourDialog* d = DialogOf(GetParent(hwnd));
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            // With no state stored yet nothing is drawn, but BeginPaint and EndPaint still run so
            // that the update region is cleared.
            if (d) {
                if (id == kColourField) {
                    PaintField(dc, r, *d);
                } else if (id == kLuminanceBar) {
                    PaintLuminance(dc, r, *d);
                } else {
                    const COLORREF c = id == kColourSample ? d->Colour : SwatchColour(*d, id);
                    RECT inner = r;
                    DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
                    Fill(dc, inner, c);
                    // The selection frame goes over the sunken edge in the full client rectangle,
                    // so it does not cover the swatch's colour.
                    if (id == d->SelectedSwatch) {
                        const HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
                        FrameRect(dc, &r, black);
                        DeleteObject(black);
                    }
                }
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        // The capture lets a drag go on outside the window. The press then falls through and is
        // reported like a move, so a plain click already picks a colour.
        case WM_LBUTTONDOWN: SetCapture(hwnd); [[fallthrough]];
        case WM_MOUSEMOVE:
            if (msg == WM_MOUSEMOVE && (!(wParam & MK_LBUTTON) || GetCapture() != hwnd)) return 0;
            // The dialog reads the point from the window's click position.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
            // SendMessage returns only after the dialog has handled the command, so the point
            // stored above is read before the next mouse message can replace it.
            SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == hwnd) ReleaseCapture();
            return 0;
        // WM_PAINT fills the whole client area, so skipping the background erase avoids flicker
        // during a drag.
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// Has to run before the dialog is created, because the template names this class. `done` is set
// only by a successful registration, so after a failure the next dialog tries again.
void RegisterPartClass() {
    static bool done = false;
    if (done) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = PartProc;
    wc.lpszClassName = kPartClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    done = RegisterClassW(&wc) != 0;
}

// Only invalidates; the parts paint later and read the state as it is then. Ids without a window
// are skipped.
void Repaint(HWND dialog, std::initializer_list<int> ids) {
    for (int id : ids)
        if (const HWND w = GetDlgItem(dialog, id)) InvalidateRect(w, nullptr, FALSE);
}

// Shows `d.Colour` and `d.Hls` in the boxes and the drawn parts.
void ShowColour(HWND dialog, TColourDialog& d) {
    d.Updating = true;
    const int values[6] = {d.Hls.Hue,           d.Hls.Saturation,    d.Hls.Luminance,
                           GetRValue(d.Colour), GetGValue(d.Colour), GetBValue(d.Colour)};
    const int ids[6] = {COLOR_HUE, COLOR_SAT, COLOR_LUM, COLOR_RED, COLOR_GREEN, COLOR_BLUE};
    for (int i = 0; i < 6; ++i) {
        const std::u16string text = [](int v) {
            std::u16string s;
            for (char c : std::to_string(v)) s.push_back(char16_t(c));
            return s;
        }(values[i]);
        char16_t now[16] = {};
        GetDlgItemTextW(dialog, ids[i], now, 16);
        // A box that already shows the right number is left alone, so the caret stays put in the
        // box being typed in. A clamped entry does get rewritten: 300 in the red box becomes 255.
        if (text != now) SetDlgItemTextW(dialog, ids[i], text.c_str());
    }
    d.Updating = false;
    Repaint(dialog, {kColourField, kLuminanceBar, kColourSample});
}

void SetColour(HWND dialog, TColourDialog& d, COLORREF colour) {
    // Drops the top byte, which holds no channel, so that later comparisons with the swatches see
    // the colour alone.
    d.Colour = colour & 0xFFFFFF;
    d.Hls = RgbToHls(d.Colour);
    ShowColour(dialog, d);
}

void Select(HWND dialog, TColourDialog& d, int id) {
    const int before = d.SelectedSwatch;
    d.SelectedSwatch = id;
    Repaint(dialog, {before, id});
}

// Reads a box as a decimal number cut to 0..high. `ok` is overwritten on every call and is false
// for an empty box or a character that is not a digit.
int ReadBox(HWND dialog, int id, int high, bool& ok) {
    char16_t text[16] = {};
    GetDlgItemTextW(dialog, id, text, 16);
    int v = 0;
    ok = text[0] != 0;
    for (const char16_t* c = text; *c; ++c) {
        if (*c < u'0' || *c > u'9') {
            ok = false;
            break;
        }
        // Capped on each digit so that a long run of digits cannot overflow the int.
        v = std::min(v * 10 + (*c - u'0'), 100000);
    }
    return std::clamp(v, 0, high);
}

// Takes a typed change. The id tells which group was edited: that group of three is read and the
// other is worked out from it.
void BoxChanged(HWND dialog, TColourDialog& d, int id) {
    if (d.Updating) return;
    bool ok = true, all = true;
    if (id >= COLOR_RED) {
        const int r = ReadBox(dialog, COLOR_RED, 255, ok);
        all = all && ok;
        const int g = ReadBox(dialog, COLOR_GREEN, 255, ok);
        all = all && ok;
        const int b = ReadBox(dialog, COLOR_BLUE, 255, ok);
        all = all && ok;
        // While one box is empty, as when its number is being retyped, the colour stays as it was.
        if (!all) return;
        d.Colour = RGB(r, g, b);
        d.Hls = RgbToHls(d.Colour);
    } else {
        THls hls;
        hls.Hue = ReadBox(dialog, COLOR_HUE, kScale - 1, ok);
        all = all && ok;
        hls.Saturation = ReadBox(dialog, COLOR_SAT, kScale, ok);
        all = all && ok;
        hls.Luminance = ReadBox(dialog, COLOR_LUM, kScale, ok);
        all = all && ok;
        if (!all) return;
        // The typed values are stored as they are, not derived again from the colour; with
        // saturation 0 a typed hue of 20 would otherwise jump to 160.
        d.Hls = hls;
        d.Colour = HlsToRgb(hls);
    }
    // A typed colour belongs to no swatch, so the selection frame is removed.
    Select(dialog, d, -1);
    ShowColour(dialog, d);
}

// Shows or hides the right-hand part and gives the window the matching size. Label ids are their
// box's id plus 1000, so both go together.
void ShowFull(HWND dialog, TColourDialog& d, bool full) {
    d.Full = full;
    for (int id : {kColourField, kLuminanceBar, kColourSample, COLOR_HUE, COLOR_SAT, COLOR_LUM, COLOR_RED, COLOR_GREEN,
                   COLOR_BLUE, COLOR_ADD, COLOR_HUE + 1000, COLOR_SAT + 1000, COLOR_LUM + 1000, COLOR_RED + 1000,
                   COLOR_GREEN + 1000, COLOR_BLUE + 1000})
        if (const HWND w = GetDlgItem(dialog, id)) ShowWindow(w, full ? SW_SHOW : SW_HIDE);
    const SIZE size = full ? d.FullSize : d.BasicSize;
    SetWindowPos(dialog, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The button only opens the full part, so it is disabled once that is open or when the caller
    // forbids it.
    EnableWindow(GetDlgItem(dialog, COLOR_MIX), !full && !(d.Cc->Flags & CC_PREVENTFULLOPEN));
}

INT_PTR Own(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    TColourDialog* d = DialogOf(dialog);
    switch (msg) {
        case WM_INITDIALOG: {
            d = reinterpret_cast<TColourDialog*>(lParam);
            // Stored before anything else, because SetColour below writes the boxes and their
            // EN_CHANGE commands come back to this procedure.
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            RECT whole;
            GetWindowRect(dialog, &whole);
            // The template is laid out at full width, so this has to be measured before ShowFull
            // may shrink the window.
            d->FullSize = SIZE{whole.right - whole.left, whole.bottom - whole.top};
            RECT basic{0, 0, 150, 0};
            MapDialogRect(dialog, &basic);
            RECT client;
            GetClientRect(dialog, &client);
            // Keeps the frame and cuts the client area to 150 dialog units. With a window 600
            // wide, a client area of 590 and 150 units equal to 299 pixels, the basic width is 600
            // - (590 - 299) = 309.
            d->BasicSize = SIZE{d->FullSize.cx - (client.right - basic.right), d->FullSize.cy};
            for (int id : {COLOR_HUE, COLOR_SAT, COLOR_LUM, COLOR_RED, COLOR_GREEN, COLOR_BLUE})
                SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, 3, 0);
            SetColour(dialog, *d, (d->Cc->Flags & CC_RGBINIT) ? d->Cc->rgbResult : RGB(0, 0, 0));
            // The first swatch with the starting colour is framed, basic ones before custom ones.
            // White therefore selects basic swatch 847 even though unused custom slots are white
            // too.
            for (int i = 0; i < 64; ++i) {
                const int id = i < 48 ? kBasicSwatch + i : kCustomSwatch + i - 48;
                if (SwatchColour(*d, id) == d->Colour) {
                    d->SelectedSwatch = id;
                    break;
                }
            }
            // CC_PREVENTFULLOPEN wins when both flags are set. The size is settled here, before
            // the window is centred by its size.
            ShowFull(dialog, *d, (d->Cc->Flags & CC_FULLOPEN) && !(d->Cc->Flags & CC_PREVENTFULLOPEN));
            // Centred on the owner, else on the screen.
            RECT r;
            GetWindowRect(dialog, &r);
            RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            if (d->Cc->hwndOwner && IsWindowVisible(d->Cc->hwndOwner)) GetWindowRect(d->Cc->hwndOwner, &over);
            const int w = r.right - r.left, h = r.bottom - r.top;
            SetWindowPos(dialog, nullptr, std::max<int>(0, (over.left + over.right - w) / 2),
                         std::max<int>(0, (over.top + over.bottom - h) / 2), 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return TRUE;
        }
        case WM_COMMAND: {
            if (!d) return FALSE;
            const int id = LOWORD(wParam);
            const WORD code = HIWORD(wParam);
            if ((id >= kBasicSwatch && id < kBasicSwatch + 48) || (id >= kCustomSwatch && id < kCustomSwatch + 16)) {
                // Clicking a custom swatch also makes it the target of the next "Add to Custom
                // Colors".
                if (id >= kCustomSwatch) d->NextCustom = id - kCustomSwatch;
                Select(dialog, *d, id);
                SetColour(dialog, *d, SwatchColour(*d, id));
            } else if (id == kColourField || id == kLuminanceBar) {
                const HWND part = reinterpret_cast<HWND>(lParam);
                RECT r;
                GetClientRect(part, &r);
                const LPARAM at = GetWindowLongPtrW(part, GWLP_USERDATA);
                // During a captured drag the point can lie outside the part or be negative, hence
                // the signed macros and the clamp to the edge.
                const int x = std::clamp(GET_X_LPARAM(at), 0, std::max<int>(0, r.right - 1));
                const int y = std::clamp(GET_Y_LPARAM(at), 0, std::max<int>(0, r.bottom - 1));
                if (id == kColourField) {
                    d->Hls.Hue = x * (kScale - 1) / std::max<int>(1, r.right - 1);
                    d->Hls.Saturation = kScale - y * kScale / std::max<int>(1, r.bottom - 1);
                } else {
                    d->Hls.Luminance = kScale - y * kScale / std::max<int>(1, r.bottom - 1);
                }
                // Hls is changed first and the colour derived from it, so a drag on the bar keeps
                // hue and saturation even at black or white.
                d->Colour = HlsToRgb(d->Hls);
                Select(dialog, *d, -1);
                ShowColour(dialog, *d);
            } else if (id >= COLOR_HUE && id <= COLOR_BLUE && code == EN_CHANGE) {
                BoxChanged(dialog, *d, id);
            } else if (id == COLOR_MIX && code == BN_CLICKED) {
                ShowFull(dialog, *d, true);
                // ShowFull has just disabled the button that held the focus, so the focus moves to
                // the first box of the new part.
                SetFocus(GetDlgItem(dialog, COLOR_HUE));
            } else if (id == COLOR_ADD && code == BN_CLICKED) {
                const size_t at = size_t(d->NextCustom % 16);
                d->Custom[at] = d->Colour;
                // The caller's array is updated at once, not on OK, so added colours stay there
                // even if the dialog is cancelled.
                if (d->Cc->lpCustColors) d->Cc->lpCustColors[at] = d->Colour;
                Repaint(dialog, {kCustomSwatch + int(at)});
                // Moves on to the next slot and wraps from 15 to 0.
                d->NextCustom = int(at + 1) % 16;
            } else if (id == IDOK) {
                // The result is written only here; Cancel leaves rgbResult as the caller set it.
                d->Cc->rgbResult = d->Colour;
                EndDialog(dialog, IDOK);
            } else if (id == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
            } else {
                return FALSE;
            }
            return TRUE;
        }
        default: return FALSE;
    }
}

// The hook sees every message first (WM_INITDIALOG after the dialog's own
// set-up, with the CHOOSECOLORA); a message it handles goes no further.
INT_PTR ColourProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // DWLP_USER is still empty when WM_INITDIALOG arrives, so the state comes from lParam that one
    // time.
    TColourDialog* d = msg == WM_INITDIALOG ? reinterpret_cast<TColourDialog*>(lParam) : DialogOf(dialog);
    const LPCCHOOKPROC hook = d && (d->Cc->Flags & CC_ENABLEHOOK) ? d->Cc->lpfnHook : nullptr;
    if (msg == WM_INITDIALOG) {
        const INT_PTR own = Own(dialog, msg, wParam, lParam);
        // With a hook, its return value decides whether the system sets the first focus.
        if (hook) return INT_PTR(hook(dialog, msg, wParam, reinterpret_cast<LPARAM>(d->Cc)));
        return own;
    }
    if (hook && hook(dialog, msg, wParam, lParam)) return TRUE;
    return Own(dialog, msg, wParam, lParam);
}

TTemplateBytes ColourTemplate() {
    user::TDialogTemplate t;
    t.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;
    t.Cx = 296;
    t.Cy = 182;
    t.Title = u"Color";
    UseMessageFont(t);
    // Builds a control of the parts' own class. The class is given by name, so the ordinal passed
    // to TemplateItem is switched off.
    auto part = [](int id, short x, short y, short cx, short cy) {
        user::TDialogItemTemplate item = TemplateItem(0, u"", 0, x, y, cx, cy, id);
        item.Class.HasOrdinal = false;
        item.Class.Name = kPartClass;
        return item;
    };
    auto& items = t.Items;
    items.push_back(TemplateItem(kStaticAtom, u"&Basic colors:", SS_LEFT, 6, 4, 140, 9, -1));
    for (int i = 0; i < 48; ++i)
        items.push_back(part(kBasicSwatch + i, short(6 + (i % 8) * 17), short(15 + (i / 8) * 13), 14, 10));
    items.push_back(TemplateItem(kStaticAtom, u"&Custom colors:", SS_LEFT, 6, 96, 140, 9, -1));
    for (int i = 0; i < 16; ++i)
        items.push_back(part(kCustomSwatch + i, short(6 + (i % 8) * 17), short(107 + (i / 8) * 13), 14, 10));
    items.push_back(TemplateItem(kButtonAtom, u"&Define Custom Colors >>", BS_PUSHBUTTON | WS_TABSTOP, 6, 140, 138, 14,
                                 COLOR_MIX));
    items.push_back(TemplateItem(kButtonAtom, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 6, 162, 44, 14, IDOK));
    items.push_back(TemplateItem(kButtonAtom, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 54, 162, 44, 14, IDCANCEL));
    items.push_back(part(kColourField, 154, 4, 118, 116));
    items.push_back(part(kLuminanceBar, 278, 4, 12, 116));
    items.push_back(part(kColourSample, 154, 124, 40, 28));
    const struct {
        int Id;
        const char16_t* Label;
        short X, Y;
    } boxes[] = {{COLOR_HUE, u"Hu&e:", 198, 124},     {COLOR_SAT, u"&Sat:", 198, 138},
                 {COLOR_LUM, u"&Lum:", 198, 152},     {COLOR_RED, u"&Red:", 246, 124},
                 {COLOR_GREEN, u"&Green:", 246, 138}, {COLOR_BLUE, u"Bl&ue:", 246, 152}};
    for (const auto& b : boxes) {
        // Each label comes directly before its edit box, because a label's mnemonic moves the
        // focus to the next control in template order.
        items.push_back(TemplateItem(kStaticAtom, b.Label, SS_RIGHT, b.X, short(b.Y + 2), 22, 9, b.Id + 1000));
        items.push_back(TemplateItem(kEditAtom, u"", ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP, short(b.X + 24),
                                     b.Y, 20, 12, b.Id));
    }
    items.push_back(TemplateItem(kButtonAtom, u"&Add to Custom Colors", BS_PUSHBUTTON | WS_TABSTOP, 154, 166, 136, 14,
                                 COLOR_ADD));
    return WriteDialogTemplate(t);
}

}  // namespace

}  // namespace vlx::platform::dialogs

using namespace vlx::platform::dialogs;

BOOL ChooseColorA(LPCHOOSECOLORA cc) {
    gExtendedError = 0;
    if (!cc) {
        gExtendedError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // The 32-bit size is accepted beside the native one; other sizes are refused before further
    // members are read.
    if (cc->lStructSize != sizeof(CHOOSECOLORA) && cc->lStructSize != CHOOSECOLOR_SIZE_32) {
        gExtendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if ((cc->Flags & CC_ENABLEHOOK) && !cc->lpfnHook) {
        gExtendedError = CDERR_NOHOOK;
        return FALSE;
    }
    RegisterPartClass();
    TColourDialog d;
    d.Cc = cc;
    d.Custom.fill(RGB(255, 255, 255));
    // The caller's array must hold 16 colours. Without an array the custom slots stay white.
    if (cc->lpCustColors) std::copy_n(cc->lpCustColors, 16, d.Custom.begin());
    const auto bytes = ColourTemplate();
    const INT_PTR r =
            DialogBoxIndirectParamW(nullptr, bytes.Get(), cc->hwndOwner, ColourProc, reinterpret_cast<LPARAM>(&d));
    if (r == IDOK) return TRUE;
    // Only a negative result counts as a failure; after Cancel the error code stays 0, which is
    // how a caller tells the two apart.
    if (r < 0) gExtendedError = CDERR_DIALOGFAILURE;
    return FALSE;
}
