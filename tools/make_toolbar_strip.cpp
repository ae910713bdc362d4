// Build step: renders the toolbar picture strip, the shared glyph strip
// and the program's cursors from the icon theme.
//
//   make_toolbar_strip ICON_TABLE COMMAND_NAMES THEME_DIR OUT_DIR
//                      [GLYPH_TABLE CURSOR_TABLE]
//
// ICON_TABLE holds "id~icon" lines (resources/toolbar/icons.txt); the ids,
// sorted, with 0 first, are the cells of the strip. Each icon is looked up
// in THEME_DIR/scalable/<context>/ (the "-symbolic" variant first) and
// drawn from its vector form at 20, 24 and 28 pixels into
// OUT_DIR/png/TOOLBARIMAGES20.png, TOOLBARIMAGES.png (24) and
// TOOLBARIMAGES28.png; a cell whose icon is missing gets the initials of its
// command name (from COMMAND_NAMES, "id~name" lines) in a frame, so no
// button is blank. OUT_DIR/toolbarimagecommands/TOOLBARIMAGECOMMANDS.bin
// receives the ids as little-endian int32.
//
// GLYPH_TABLE holds "cell~icon~name" lines, one per cell from 0 on: the
// glyphs are drawn at 16 pixels into cells 16 (cells 0 to 22) or 21 pixels
// wide (OUT_DIR/png/SHAREDGLYPHS.png). CURSOR_TABLE holds
// "id~cursor~overlay~x,y~style" lines for the ids 10 to 63: the theme's
// cursor of that name (THEME_DIR/cursors/, its 32-pixel picture), slanted
// for the style "italic", with the overlay icon small at its lower right
// (OUT_DIR/png/CURSORS.png, 32 x 32 cells in id order); the hot spots go to
// OUT_DIR/cursorhotspots/CURSORHOTSPOTS.bin (x and y per id, little-endian
// int32). PNG readers of the program blend transparency onto white, so each
// of these two strips has a twin "...ALPHA.png" whose grey level is the
// pixel's opacity.
//
// Any line that cannot be read stops the build with its number.

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TCell {
    int32_t Id = 0;
    std::string Icon;  // empty: drawn
    std::string Name;  // the command's name, for the drawn cell
};

[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "make_toolbar_strip: %s\n", text.c_str());
    std::exit(1);
}

std::string Trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// "id~text" lines; ";" starts a comment.
std::map<int32_t, std::string> ReadTable(const fs::path& path, bool strict) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path.string());
    std::map<int32_t, std::string> table;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (size_t semicolon = line.find(';'); semicolon != std::string::npos) line.resize(semicolon);
        if (Trim(line).empty()) continue;
        const size_t tilde = line.find('~');
        if (tilde == std::string::npos) {
            if (strict) Fail(path.string() + ":" + std::to_string(number) + ": no \"~\"");
            continue;
        }
        const std::string idText = Trim(line.substr(0, tilde));
        char* end = nullptr;
        const long long id = std::strtoll(idText.c_str(), &end, 10);
        if (idText.empty() || *end || id <= 0 || id > INT32_MAX) {
            if (strict) Fail(path.string() + ":" + std::to_string(number) + ": bad id");
            continue;
        }
        if (!table.emplace(int32_t(id), Trim(line.substr(tilde + 1))).second && strict)
            Fail(path.string() + ":" + std::to_string(number) + ": id repeated");
    }
    return table;
}

fs::path FindIcon(const fs::path& theme, const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    std::error_code error;
    for (const char* suffix : {"-symbolic.svg", ".svg"})
        for (const auto& context : fs::directory_iterator(theme / "scalable", error)) {
            const fs::path candidate = context.path() / (name + suffix);
            if (fs::is_regular_file(candidate, error)) return candidate;
        }
    return {};
}

// Up to two initials of a command name: its first two words' first
// letters or digits.
std::string Initials(const std::string& name) {
    std::string out;
    bool wordStart = true;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (wordStart) out += char(std::toupper(static_cast<unsigned char>(c)));
            wordStart = false;
            if (out.size() == 2) break;
        } else {
            wordStart = true;
        }
    }
    return out.empty() ? "?" : out;
}

void DrawFallback(cairo_t* cr, double x, int size, const std::string& name) {
    cairo_save(cr);
    const double inset = size / 12.0;
    cairo_set_source_rgb(cr, 0.33, 0.36, 0.40);
    cairo_set_line_width(cr, std::max(1.0, size / 20.0));
    cairo_rectangle(cr, x + inset + 0.5, inset + 0.5, size - 2 * inset - 1, size - 2 * inset - 1);
    cairo_stroke(cr);
    const std::string text = Initials(name);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size * (text.size() > 1 ? 0.42 : 0.55));
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_move_to(cr, x + (size - extents.width) / 2 - extents.x_bearing,
                  (size - extents.height) / 2 - extents.y_bearing);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

void RenderStrip(const std::vector<TCell>& cells, const fs::path& theme, int size, const fs::path& out) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size * int(cells.size()), size);
    cairo_t* cr = cairo_create(surface);
    for (size_t i = 1; i < cells.size(); ++i) {
        const double x = double(i) * size;
        const fs::path file = FindIcon(theme, cells[i].Icon);
        bool drawn = false;
        if (!file.empty()) {
            GError* error = nullptr;
            RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &error);
            if (handle) {
                rsvg_handle_set_dpi(handle, 96.0);
                // The symbolic icons are drawn on a 16-unit grid: a small
                // margin keeps them clear of the button's frame.
                const double margin = size / 12.0;
                const RsvgRectangle viewport{x + margin, margin, size - 2 * margin, size - 2 * margin};
                drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
                g_object_unref(handle);
            }
            if (error) g_error_free(error);
        }
        if (!drawn) DrawFallback(cr, x, size, cells[i].Name);
    }
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(surface, out.c_str()) != CAIRO_STATUS_SUCCESS) Fail("cannot write " + out.string());
    cairo_surface_destroy(surface);
}

void WritePng(cairo_surface_t* surface, const fs::path& out) {
    if (cairo_surface_write_to_png(surface, out.c_str()) != CAIRO_STATUS_SUCCESS) Fail("cannot write " + out.string());
}

// The opacity of an ARGB surface as a grey picture.
void WriteAlphaPng(cairo_surface_t* surface, const fs::path& out) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    cairo_surface_t* grey = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    const int from = cairo_image_surface_get_stride(surface), to = cairo_image_surface_get_stride(grey);
    const unsigned char* source = cairo_image_surface_get_data(surface);
    unsigned char* target = cairo_image_surface_get_data(grey);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, source + y * from + 4 * x, 4);
            const uint32_t a = pixel >> 24;
            const uint32_t out = 0xFF000000u | a << 16 | a << 8 | a;
            std::memcpy(target + y * to + 4 * x, &out, 4);
        }
    cairo_surface_mark_dirty(grey);
    WritePng(grey, out);
    cairo_surface_destroy(grey);
}

bool DrawIcon(cairo_t* cr, const fs::path& theme, const std::string& icon, const RsvgRectangle& viewport) {
    const fs::path file = FindIcon(theme, icon);
    if (file.empty()) return false;
    GError* error = nullptr;
    bool drawn = false;
    if (RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &error)) {
        rsvg_handle_set_dpi(handle, 96.0);
        drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
        g_object_unref(handle);
    }
    if (error) g_error_free(error);
    return drawn;
}

// "key~a~b~..." lines: the fields after the key, trimmed; ";" starts a
// comment. Keys must run 0, 1, 2 ... from `first` without a gap.
std::vector<std::vector<std::string>> ReadRows(const fs::path& path, int first, size_t fields) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path.string());
    std::vector<std::vector<std::string>> rows;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (size_t semicolon = line.find(';'); semicolon != std::string::npos) line.resize(semicolon);
        if (Trim(line).empty()) continue;
        std::vector<std::string> parts;
        std::stringstream stream(line);
        for (std::string part; std::getline(stream, part, '~');) parts.push_back(Trim(part));
        while (parts.size() < fields + 1) parts.emplace_back();
        const std::string where = path.string() + ":" + std::to_string(number) + ": ";
        if (parts.size() != fields + 1) Fail(where + "wrong number of fields");
        if (parts[0] != std::to_string(first + int(rows.size())))
            Fail(where + "expected " + std::to_string(first + int(rows.size())));
        rows.emplace_back(parts.begin() + 1, parts.end());
    }
    return rows;
}

// The wrapping pictograms ("wrap-0" to "wrap-6": in line, square, tight,
// through, top and bottom, behind the text, in front of it): lines of text
// around a picture, drawn in a 16-pixel cell at x.
bool DrawWrapGlyph(cairo_t* cr, double x, const std::string& name) {
    if (name.size() != 6 || name.compare(0, 5, "wrap-") != 0 || name[5] < '0' || name[5] > '6') return false;
    const int style = name[5] - '0';
    const auto line = [&](double from, double to, double y) {
        cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
        cairo_rectangle(cr, x + from, y, to - from, 1.5);
        cairo_fill(cr);
    };
    const auto picture = [&](double left, double top, double w, double h, double alpha) {
        cairo_set_source_rgba(cr, 0.20, 0.47, 0.85, alpha);
        cairo_rectangle(cr, x + left, top, w, h);
        cairo_fill(cr);
    };
    const double rows[] = {1.5, 4.5, 7.5, 10.5, 13.5};
    if (style == 0) {  // a small picture standing on the middle line
        for (double y : rows) line(1, 15, y);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, x + 6, 5, 5, 4.5);
        cairo_fill(cr);
        picture(6.5, 5.5, 4, 4, 1);
        return true;
    }
    if (style == 6) {
        for (double y : rows) line(1, 15, y);
        picture(5, 4, 7, 8, 1);
        return true;
    }
    if (style == 5) {
        picture(5, 4, 7, 8, 0.45);
        for (double y : rows) line(1, 15, y);
        return true;
    }
    picture(5, 4, 7, 8, 1);
    for (double y : rows) {
        const bool beside = y + 1.5 > 4 && y < 12;
        if (!beside) {
            line(1, 15, y);
        } else if (style == 1) {
            line(1, 4, y), line(13, 15, y);
        } else if (style == 2 || style == 3) {  // closer where the shape narrows
            const double in = y < 6 || y > 10 ? 1.5 : 0;
            line(1, 4 + in + (style == 3 ? 0.5 : 0), y), line(13 - in - (style == 3 ? 0.5 : 0), 15, y);
        }
    }
    return true;
}

void RenderGlyphs(const fs::path& table, const fs::path& theme, const fs::path& out) {
    const auto rows = ReadRows(table, 0, 2);
    const auto cellLeft = [](int i) { return i < 23 ? 16 * i : 21 * i - 115; };
    const int count = int(rows.size());
    const int width = count < 23 ? 16 * count : cellLeft(count);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, 16);
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < count; ++i) {
        const int x = cellLeft(i), w = i < 23 ? 16 : 21;
        const RsvgRectangle viewport{double(x + (w - 16) / 2), 0, 16, 16};
        if (!DrawWrapGlyph(cr, x + (w - 16) / 2, rows[i][0]) && !DrawIcon(cr, theme, rows[i][0], viewport)) {
            cairo_save(cr);
            cairo_translate(cr, x + (w - 16) / 2, 0);
            DrawFallback(cr, 0, 16, rows[i][1]);
            cairo_restore(cr);
        }
    }
    cairo_destroy(cr);
    WritePng(surface, out / "png" / "SHAREDGLYPHS.png");
    WriteAlphaPng(surface, out / "png" / "SHAREDGLYPHSALPHA.png");
    cairo_surface_destroy(surface);
}

uint32_t ReadLe32(const std::string& data, size_t at) {
    if (at + 4 > data.size()) return 0;
    return uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8 | uint32_t(uint8_t(data[at + 2])) << 16 |
           uint32_t(uint8_t(data[at + 3])) << 24;
}

// The 32-pixel picture of a cursor file of the theme, as a surface.
cairo_surface_t* ReadThemeCursor(const fs::path& theme, const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return nullptr;
    std::ifstream in(theme / "cursors" / name, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    if (data.size() < 16 || data.compare(0, 4, "Xcur") != 0) return nullptr;
    const uint32_t entries = ReadLe32(data, 12);
    for (uint32_t i = 0; i < entries && 16 + 12 * size_t(i) + 12 <= data.size(); ++i) {
        const size_t toc = 16 + 12 * size_t(i);
        if (ReadLe32(data, toc) != 0xFFFD0002u || ReadLe32(data, toc + 4) != 32) continue;
        const size_t at = ReadLe32(data, toc + 8);
        const uint32_t w = ReadLe32(data, at + 16), h = ReadLe32(data, at + 20);
        if (w != 32 || h != 32 || at + 36 + 4 * size_t(w) * h > data.size()) return nullptr;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
        cairo_surface_flush(surface);
        unsigned char* pixels = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t pixel = ReadLe32(data, at + 36 + 4 * (size_t(y) * w + x));  // premultiplied
                std::memcpy(pixels + y * stride + 4 * x, &pixel, 4);
            }
        cairo_surface_mark_dirty(surface);
        return surface;
    }
    return nullptr;
}

void RenderCursors(const fs::path& table, const fs::path& theme, const fs::path& out) {
    const auto rows = ReadRows(table, 10, 4);
    if (rows.size() != 54) Fail(table.string() + ": the ids 10 to 63 need a line each");
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32 * int(rows.size()), 32);
    cairo_t* cr = cairo_create(surface);
    std::string spots;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string where = table.string() + ": cursor " + std::to_string(10 + i) + ": ";
        cairo_surface_t* cursor = ReadThemeCursor(theme, rows[i][0]);
        if (!cursor) Fail(where + "no 32-pixel cursor \"" + rows[i][0] + "\" in the theme");
        const double x = 32.0 * double(i);
        cairo_save(cr);
        cairo_rectangle(cr, x, 0, 32, 32);
        cairo_clip(cr);
        cairo_translate(cr, x, 0);
        int hotX = 0, hotY = 0;
        if (std::sscanf(rows[i][2].c_str(), "%d,%d", &hotX, &hotY) != 2 || hotX < 0 || hotY < 0 || hotX > 31 ||
            hotY > 31)
            Fail(where + "bad hot spot");
        if (rows[i][3] == "italic") {
            // Slanted about the hot spot's line, so the hot spot stays put.
            cairo_matrix_t slant;
            cairo_matrix_init(&slant, 1, 0, -0.2, 1, 0.2 * hotY, 0);
            cairo_transform(cr, &slant);
        } else if (!rows[i][3].empty()) {
            Fail(where + "unknown style");
        }
        cairo_set_source_surface(cr, cursor, 0, 0);
        cairo_paint(cr);
        cairo_identity_matrix(cr);
        cairo_translate(cr, x, 0);
        if (!rows[i][1].empty()) {
            // A white disc under the overlay keeps it readable on any cursor.
            cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
            cairo_arc(cr, 24, 24, 8, 0, 6.2832);
            cairo_fill(cr);
            if (!DrawIcon(cr, theme, rows[i][1], RsvgRectangle{17, 17, 14, 14}))
                Fail(where + "no icon \"" + rows[i][1] + "\"");
        }
        cairo_restore(cr);
        cairo_surface_destroy(cursor);
        for (int value : {hotX, hotY})
            for (int shift = 0; shift < 32; shift += 8) spots += char(uint32_t(value) >> shift & 0xFF);
    }
    cairo_destroy(cr);
    WritePng(surface, out / "png" / "CURSORS.png");
    WriteAlphaPng(surface, out / "png" / "CURSORSALPHA.png");
    cairo_surface_destroy(surface);
    fs::create_directories(out / "cursorhotspots");
    std::ofstream(out / "cursorhotspots" / "CURSORHOTSPOTS.bin", std::ios::binary) << spots;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 7)
        Fail("usage: make_toolbar_strip ICON_TABLE COMMAND_NAMES THEME_DIR OUT_DIR [GLYPH_TABLE CURSOR_TABLE]");
    const std::map<int32_t, std::string> icons = ReadTable(argv[1], true);
    const std::map<int32_t, std::string> names = ReadTable(argv[2], false);
    const fs::path theme = argv[3], out = argv[4];
    if (!fs::is_directory(theme / "scalable")) Fail("no icon theme at " + theme.string());
    std::vector<TCell> cells{TCell{}};
    for (const auto& [id, icon] : icons) {
        auto name = names.find(id);
        cells.push_back({id, icon, name == names.end() ? std::to_string(id) : name->second});
    }
    fs::create_directories(out / "png");
    fs::create_directories(out / "toolbarimagecommands");
    RenderStrip(cells, theme, 20, out / "png" / "TOOLBARIMAGES20.png");
    RenderStrip(cells, theme, 24, out / "png" / "TOOLBARIMAGES.png");
    RenderStrip(cells, theme, 28, out / "png" / "TOOLBARIMAGES28.png");
    std::string ids;
    for (const TCell& cell : cells)
        for (int shift = 0; shift < 32; shift += 8) ids += char(uint32_t(cell.Id) >> shift & 0xFF);
    std::ofstream(out / "toolbarimagecommands" / "TOOLBARIMAGECOMMANDS.bin", std::ios::binary) << ids;
    if (argc == 7) {
        RenderGlyphs(argv[5], theme, out);
        RenderCursors(argv[6], theme, out);
    }
    return 0;
}
