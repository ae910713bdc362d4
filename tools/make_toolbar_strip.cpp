// Build step: renders the toolbar picture strip from the icon theme.
//
//   make_toolbar_strip ICON_TABLE COMMAND_NAMES THEME_DIR OUT_DIR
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
// Any line that cannot be read stops the build with its number.

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) Fail("usage: make_toolbar_strip ICON_TABLE COMMAND_NAMES THEME_DIR OUT_DIR");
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
    return 0;
}
