/*
 * Holds the fixed table of command categories, each a name and an ordered list of command ids, and
 * answers lookups by category number. The number is simply the position in kCategories.
 * CategoryCommands hands out a list as it stands, while AddCategoryCommands builds a filtered copy
 * without duplicates, or one list of all categories sorted by command name. Names may contain a
 * carriage return as a line break, which CategoryStoredName keeps and CategoryName turns into a
 * space.
 */
#include "ui/shell/command_categories.h"

#include <algorithm>

#include "ui/shell/command_names.h"

namespace vlx {

namespace {

// The order of the ids is the order callers receive for a single category. An id may stand in
// several lists: 1311 and 1312 are here and in kCategory14, so the combined list has to drop
// repeats.
constexpr int32_t kCategory0[] = {100, 105, 1000,  1001, 1002, 1006, 1004, 643, 120, 121, 124, 1260, 1270, 125,  15500,
                                  180, 200, 205,   231,  232,  230,  202,  203, 235, 220, 225, 233,  122,  123,  240,
                                  260, 265, 12310, 290,  280,  300,  305,  320, 325, 140, 170, 160,  1311, 1312, 360};
constexpr int32_t kCategory1[] = {3840, 3860, 3880, 3900, 3340, 3420, 3360, 3380, 3400, 3640, 3641, 3645, 3647, 3646,
                                  3648, 4500, 3820, 4510, 4511, 5065, 5066, 5067, 5068, 5069, 5070, 3200, 3220, 3280,
                                  3240, 3260, 3300, 3320, 3740, 3760, 3785, 3780, 3800, 3805, 3810, 8050, 3500, 3745,
                                  3680, 5250, 4040, 3980, 4000, 4020, 4025, 4030, 4035, 3920, 3925, 3930, 3931, 3936,
                                  3935, 3720, 3960, 3940, 6400, 3440, 3445, 3480, 3460, 3485};
// 212100 and 212200 are the Font and Font size combo boxes. CategoryCommands returns them, but
// AddCategoryCommands leaves them out because they lie above 199999.
constexpr int32_t kCategory2[] = {212100, 12060, 212200, 12080, 12260, 12280, 12300, 12120, 12140, 12160, 12161,
                                  12162,  12163, 12164,  12167, 12165, 12166, 12168, 12169, 12150, 12170, 12171,
                                  704,    705,   702,    12180, 12200, 12380, 12400, 12215, 12210, 12285, 12360,
                                  12340,  12240, 12220,  12020, 12040, 3510,  3511,  12320, 12000};
// The Style and Outline level boxes, 209050 and 209150, are left out by AddCategoryCommands in the
// same way.
constexpr int32_t kCategory3[] = {209050, 9060, 9310,   9080, 9081, 9082, 9083, 9320, 9321, 9322, 9120,
                                  9100,   9170, 9140,   9160, 9235, 9240, 9243, 9246, 9250, 9251, 9255,
                                  9256,   9180, 9200,   9220, 9300, 9270, 9271, 9272, 9273, 9274, 9280,
                                  9285,   9315, 209150, 9020, 9040, 3510, 3511, 9260, 9000};
constexpr int32_t kCategory4[] = {3580, 3000, 3001,  3002, 3003, 3007, 3025, 3026, 3027,  3008,  3009, 3010, 3011,
                                  3012, 3014, 3015,  3016, 3017, 3018, 3019, 3020, 3021,  3022,  3080, 3081, 3082,
                                  3083, 3540, 3560,  3520, 3620, 3600, 3590, 3595, 15600, 5050,  5051, 5052, 4540,
                                  4531, 4538, 15900, 4600, 5300, 5303, 5295, 3630, 5000,  15750, 5100};
constexpr int32_t kCategory5[] = {206100, 6160,  6172,  6173,  6170,  6171,  6174,  6195,  6196,  703,   6200,
                                  8139,   8140,  8141,  8142,  8100,  8102,  8101,  8110,  4220,  6000,  8120,
                                  7000,   6071,  6070,  6072,  6500,  7200,  6060,  6065,  6020,  6080,  6081,
                                  6100,   6140,  701,   8125,  90400, 90000, 90020, 90040, 90060, 90080, 90100,
                                  90105,  90106, 90107, 90108, 90109, 90110, 90111, 90112, 90113};
constexpr int32_t kCategory6[] = {800, 845, 816,  12440, 12445, 870, 875, 850, 860, 863, 864, 600,
                                  880, 890, 1200, 4120,  660,   620, 645, 642, 644, 641, 640, 647};
// The numbering continues at 10 because categories 7 to 9, the custom ones, have empty lists in
// the table and need no array.
constexpr int32_t kCategory10[] = {4546, 4547, 4548};
constexpr int32_t kCategory11[] = {4541, 4545, 4550, 4555, 4560, 4561, 4565};
constexpr int32_t kCategory12[] = {4601, 4620, 4630, 4640, 4645, 4650, 4655};
constexpr int32_t kCategory13[] = {5330, 5331, 5332, 5333, 5334, 5335};
constexpr int32_t kCategory14[] = {1311, 1312, 1313, 1314, 1315, 1316};
constexpr int32_t kCategory15[] = {7400, 7401, 7350, 3570, 3571, 15700, 7340, 7300, 7410};
constexpr int32_t kCategory16[] = {9560, 9562, 9564, 9370, 9371, 9380, 9340, 9341, 9535, 9530, 9531, 9532};
constexpr int32_t kCategory17[] = {9561, 9563, 9565, 9372, 9373, 9381, 9342, 9343, 9536, 9350, 9351};
constexpr int32_t kCategory18[] = {90405, 90401, 90402, 90403, 90406, 90407};
constexpr int32_t kCategory19[] = {16000, 15950, 16100, 16170, 16180, 16110, 16111, 15940,
                                   16150, 16156, 16155, 16190, 16112, 16160, 16113};
constexpr int32_t kCategory20[] = {15000, 15001, 3700, 15045, 15046, 15049, 15047, 15092, 15093, 15090, 15091};
constexpr int32_t kCategory21[] = {15110, 15115, 15120};
constexpr int32_t kCategory22[] = {5074, 5075, 5080, 5085, 5058, 5063};
constexpr int32_t kCategory23[] = {5074, 5076, 5081, 5086, 5057, 5064};
// Combines commands of the two lists above: 5080 and 5085 come from kCategory22, 5081 and 5086
// from kCategory23, and 5074 is in both. 5059 and 5062 stand only here.
constexpr int32_t kCategory24[] = {5074, 5059, 5080, 5085, 5081, 5086, 5062};
constexpr int32_t kCategory25[] = {15640, 15641, 15642, 15643};
constexpr int32_t kCategory26[] = {8121, 8122};
constexpr int32_t kCategory27[] = {8126, 8133, 8127, 8128};
constexpr int32_t kCategory28[] = {15130, 15131, 15132};
constexpr int32_t kCategory29[] = {703, 291};
// The ids from 100000 upwards are still below the limit in AddCategoryCommands, so they are kept.
constexpr int32_t kCategory30[] = {100000, 100070, 101210, 101120, 101121, 101125, 101122, 101123, 101124, 101220, 640};

// The span does not own its ids. It points into the constant arrays above, so a list returned by
// CategoryCommands stays valid for the whole run of the program.
struct TCategory {
    const char* Name;
    std::span<const int32_t> Commands;
};

// An entry inserted in the middle would shift the number of every category after it. Each position
// up to kCommandCategoryCount needs an entry, since a missing one would leave Name null and
// CategoryStoredName builds a string from it.
const TCategory kCategories[kCommandCategoryCount] = {
        {"File", kCategory0},
        {"Edit", kCategory1},
        {"Font", kCategory2},
        {"Paragraph", kCategory3},
        {"Insert", kCategory4},
        {"View", kCategory5},
        {"Tools", kCategory6},
        {"Custom 1", {}},
        {"Custom 2", {}},
        {"Custom 3", {}},
        {"Hyperlink\rHistory", kCategory10},
        {"Hyperlink", kCategory11},
        {"Table of\rContents", kCategory12},
        {"Index", kCategory13},
        {"Document\rProject", kCategory14},
        {"Header &\rFooter", kCategory15},
        {"Bulleted List", kCategory16},
        {"Numbered List", kCategory17},
        {"View Side\rBy Side", kCategory18},
        {"Table", kCategory19},
        {"Picture", kCategory20},
        {"Horizontal\rLine", kCategory21},
        {"Footnote", kCategory22},
        {"Endnote", kCategory23},
        {"Footnote &\rEndnote", kCategory24},
        {"Section\rBreak", kCategory25},
        {"Spotlight", kCategory26},
        {"Split", kCategory27},
        {"Drop Cap", kCategory28},
        {"Print\rPreview", kCategory29},
        {"Help", kCategory30},
        {"Document Bar", {}},
};

}  // namespace

std::span<const int32_t> CategoryCommands(int32_t category) {
    // A number outside the table gives an empty list, the same result as for a category without
    // commands.
    if (category < 0 || category >= kCommandCategoryCount) return {};
    return kCategories[category].Commands;
}

std::string CategoryStoredName(int32_t category) {
    // Tested before the range check, so this special value gets its name even though it has no
    // entry of its own in the table.
    if (category == kAllCommandsCategory) return "All Commands";
    if (category < 0 || category >= kCommandCategoryCount) return {};
    return kCategories[category].Name;
}

std::string CategoryName(int32_t category) {
    std::string name = CategoryStoredName(category);
    // "Hyperlink\rHistory" becomes "Hyperlink History", which fits on a single line.
    std::replace(name.begin(), name.end(), '\r', ' ');
    return name;
}

std::vector<int32_t> AddCategoryCommands(int32_t category) {
    std::vector<int32_t> ids;
    auto add = [&ids](int32_t id) {
        // Keeps the first occurrence of an id. In the combined list 703 is therefore taken from
        // View, and its second appearance under Print Preview is skipped.
        if (id <= 199999 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    };
    if (category != kAllCommandsCategory) {
        // A single category keeps the order of its table; only the combined list is sorted.
        for (int32_t id : CategoryCommands(category)) add(id);
        return ids;
    }
    for (int32_t c = 0; c < kCommandCategoryCount; ++c)
        for (int32_t id : CategoryCommands(c)) add(id);
    std::vector<std::pair<std::string, int32_t>> named;
    named.reserve(ids.size());
    // Each name is fetched once and paired with its id, so the sort does not have to look names up
    // at every comparison.
    for (int32_t id : ids) named.emplace_back(GetCommandName(id), id);
    // Names are compared byte by byte, which puts capitals before small letters. The stable sort
    // leaves commands of equal name in category order.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Both vectors have the same length, so the sorted ids can overwrite the unsorted ones in
    // place.
    for (size_t i = 0; i < named.size(); ++i) ids[i] = named[i].second;
    return ids;
}

}  // namespace vlx
