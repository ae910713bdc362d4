#pragma once
// The option records of the settings: process-wide records that the rest of
// the program reads directly and that the configuration manager
// (foundation/config_manager.h) loads from and saves to the settings file.
// Each field is named after its key; the defaults here are the defaults of
// the keys. The bits of the flag words that other units test are declared
// below by the name of their option.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

// ----------------------------------------------------------------- General

inline constexpr int32_t kGeneralFlagsDefault = 0x250139F0;
inline constexpr int32_t kFlagsDOnDefault = 0x7FFFFFFF;
inline constexpr int32_t kOptionalMessageCount = 49;
inline constexpr int32_t kLastRunVersion = 50000017;  // 5.0.0.17

// The font sizes offered when the user has chosen none, in half points.
inline constexpr std::array<int32_t, 16> kDefaultFontSizes = {16, 18, 20, 22, 24, 28, 32, 36,
                                                              40, 44, 48, 52, 56, 72, 96, 144};

struct TGeneralOptions {
    int32_t RunCount = 0;  // earlier runs, as read
    int32_t Flags = kGeneralFlagsDefault;
    int32_t FlagsDOn = kFlagsDOnDefault;  // options that are on by default
    int32_t FlagsDOff = 0;                // options that are off by default
    uint8_t ODlgData[4] = {1, 2, 75, 75};
    std::u16string FavSubfolder;
    int32_t SaveSelAsFmt = 0;  // a document format code (RTF)
    // Filter indexes of the open-document, open-picture and save-picture
    // dialogs and of the save-as dialog.
    uint8_t OSDlgData[4] = {8, 8, 1, 3};
    std::string SavePicTmplt = "Img%s%s";
    std::u16string DocTemplate;
    std::u16string ImportStylesFile;
    uint8_t CBCats[2] = {255, 255};
    std::u16string InsSymbol_Font;
    int32_t InsSymbol_Char = 32;
    int32_t FntScale = 200;
    int32_t HiliteCol = 0x00FFFF;
    int32_t FontCol = 0x0000FF;
    std::u16string INDEX_Instr = u"INDEX";
    int32_t DefBulList = 0;
    int32_t DefNumList = 0;
    int32_t DefOutlList = 0;
    std::u16string LastBulPic;
    uint8_t NoteKind = 1;  // 1 footnote, 2 endnote
    std::u16string Ftn_CustomMarkFont = u"Wingdings";
    int32_t Ftn_CustMarkSymb = 0xF081;
    int32_t SideBySide_Zoom = 100;
    int32_t SideBySide_ZoomKind = 2;
    int32_t NavObjType = 4;
    uint8_t TblData[3] = {5, 2, 1};
    int32_t InsTableRows = 5;
    int32_t TableToText_CellSep = 2;
    int32_t WritingTarget = 500;
    int32_t WritingTargetType = 2;
    std::string HRProps = "{\\sp{\\sn fillColor}{\\sv 8421504}}{\\sp{\\sn alignHR}{\\sv 1}}";
    uint8_t DropCapProps[8] = {1, 3, 0, 0, 0, 0, 0, 0};
    std::u16string DropCapFont;
    std::string SavedSearches;
    std::vector<std::u16string> BFR;  // kept sorted
    // The user's measurement unit: 0 cm, 1 inches, 2 points, 3 picas, 4 mm.
    uint8_t Measurements = 1;
    int32_t Histories = 10;
    std::vector<int32_t> FontSizes{kDefaultFontSizes.begin(), kDefaultFontSizes.end()};
    std::u16string UsrName;
    int32_t SCFlags = 0x01F0;
    int32_t SCUL = 0x020000FF;
    uint8_t InsPgNum[3] = {1, 2, 1};
    int32_t TxtRender = 4;
    int32_t KAccels = 0;
    // The table-of-contents field instruction the user last set (parsed by
    // ParseTocField where it is used); empty until loaded.
    std::u16string TOC;
    std::u16string TocTempl;
    uint8_t OptMsg[kOptionalMessageCount] = {};
    std::string Notif1;  // lines
    std::string Notif2;
    std::vector<std::u16string> FavFonts{u"Arial", u"Calibri", u"Times New Roman", u"Verdana"};  // sorted
    std::string FavSymbols;  // lines: the symbol, a TAB, its code
};

// General "FlagsDOff": options that are off by default.
inline constexpr int32_t kFlagsDOffApostrophesSeparate = 0x1;
inline constexpr int32_t kFlagsDOffOneColumnOfPages = 1 << 1;      // "One column of pages under the Print Layout view"
inline constexpr int32_t kFlagsDOffHeavierMarginBorders = 1 << 2;  // "Heavier page margin borders"
// A lone picture made tight or through starts the editing of its wrap points.
inline constexpr int32_t kFlagsDOffEditLoneShapeWrap = 1 << 3;
inline constexpr int32_t kFlagsDOffBinaryPictures = 1 << 6;  // "Save binary graphic data to RTF documents"
inline constexpr int32_t kFlagsDOffDropMissingRecent = 0x100;
inline constexpr int32_t kFlagsDOffNoRecentDocs = 0x200;
inline constexpr int32_t kFlagsDOffNoRecentFolders = 0x400;
inline constexpr int32_t kFlagsDOffNoFindHistories = 0x800;
inline constexpr int32_t kFlagsDOffTypingAnimation = 1 << 13;  // "Text typing animation"
inline constexpr int32_t kFlagsDOffNoRecycleBin = 0x8000;
inline constexpr int32_t kFlagsDOffNoEbookData = 0x10000;
inline constexpr int32_t kFlagsDOffTextColours = 0x80000;

// General "FlagsDOn": options that are on by default.
inline constexpr int32_t kFlagsDOnJustifyNonbreakingSpaces = 1 << 0;  // "Justify nonbreaking spaces"
inline constexpr int32_t kFlagsDOnJustifyLineBreakSpaces = 1 << 1;    // "Justify spaces on line with manual line break"
inline constexpr int32_t kFlagsDOnSpacesAsDots = 1 << 2;              // "Display space characters as dots ..."
inline constexpr int32_t kFlagsDOnParagraphMarks = 1 << 3;            // "Show paragraph formatting marks"
inline constexpr int32_t kFlagsDOnCentredPrintLayout = 1 << 6;        // "Centered Print Layout view"
inline constexpr int32_t kFlagsDOnDimHeadersFooters = 1 << 7;         // "Dim inactive headers/footers"
inline constexpr int32_t kFlagsDOnTitlePageAlone = 1 << 8;            // "Show title page on its own under "Two pages""
inline constexpr int32_t kFlagsDOnNavigationTool = 1 << 9;            // "Navigation tool in the vertical scrollbar"
inline constexpr int32_t kFlagsDOnClickableLabels = 1 << 10;          // "Clickable automatic bullets/&numbers"
inline constexpr int32_t kFlagsDOnItalicCursors = 1 << 13;            // "Italic cursors and mouse pointers"
inline constexpr int32_t kFlagsDOnAdjustInsertedPictures = 1
                                                           << 16;  // "Automatically ad&just size of inserted pictures"
inline constexpr int32_t kFlagsDOnTextColours = 0x100000;
inline constexpr int32_t kFlagsDOnDocBarDoubleClickSaves =
        1 << 12;  // "Do&uble-click buttons of the Document Bar to save documents"

// General "Flags".
inline constexpr int32_t kGeneralListGallery = 0x200;  // the list gallery is kept in the settings
inline constexpr int32_t kGeneralKeepNewDocIndex = 0x04000000;

// ------------------------------------------------------------------- View

struct TViewOptions {
    int32_t Flags = 0xA326;
    int32_t FldShading = 2;  // 0 never, 1 with special symbols, 2 always
    uint8_t Toolbars[3] = {1, 0, 0};
    uint8_t DocBar[3] = {1, 2, 1};
    int32_t DocBarWidth = 120;
    int32_t SBarPanels3 = 0x1FC075;
    uint8_t ControlBoard[2] = {1, 0};
    int32_t CB_cx = 0;
    // The control board's panels as positions 0..10.
    int32_t FirstPanel = 0;
    int32_t SecondPanel = 0;
    uint32_t DisabledPanels = 0;
    uint32_t SecondPanePanels = 0;
    int32_t DocMapLvls = 8;
    int32_t LstManType = 3;
    uint8_t FS_GUI = 0x80;  // elements kept in full-screen mode; 0x80 the system's UI font size
    int32_t DefZoom = 0;
    uint16_t Spotlight = 201;
    int32_t SpotlightH = 72;
};

// View "Flags".
inline constexpr int32_t kViewPicturePlaceholders = 1 << 0;    // "Show placeholders instead of pictures"
inline constexpr int32_t kViewCentredDraft = 1 << 1;           // "Centered Draft view"
inline constexpr int32_t kViewHideSpaceBetweenPages = 1 << 3;  // "Hide space between pages under Print Layout"
inline constexpr int32_t kViewHideDocBarForSingle = 1 << 8;    // "Hide Document Bar for single document"
inline constexpr int32_t kViewWideScreen = 0x1000;
// View "FS_GUI": a set bit keeps the element visible in full-screen mode.
inline constexpr uint8_t kFullScreenKeepsMainMenu = 1 << 0;
inline constexpr uint8_t kFullScreenKeepsToolbars = 1 << 1;
inline constexpr uint8_t kFullScreenKeepsRulers = 1 << 2;
inline constexpr uint8_t kFullScreenKeepsScrollbars = 1 << 3;
inline constexpr uint8_t kFullScreenKeepsControlBoard = 1 << 4;
inline constexpr uint8_t kFullScreenKeepsDocBar = 1 << 5;
inline constexpr uint8_t kFullScreenKeepsStatusBar = 1 << 6;
inline constexpr uint8_t kFullScreenKeepsTaskbar = 1 << 7;

inline constexpr int32_t kControlBoardPanels = 11;

// ------------------------------------------------------------------- Edit

struct TCaretStyle {
    uint8_t Style = 0;
    int32_t Color = 0;
};

struct TEditOptions {
    int32_t Flags = 0x2095BF;
    int32_t DozerOzez_SuggAddedLength = 2;
    // "ColH": collapsible headings 0 enabled and saved to document files,
    // 1 enabled but not saved, 2 disabled.
    uint8_t CollapsibleHeadings = 0;
    uint8_t ClipFmts = 0;
    int32_t MargBellArea = 720;
    uint8_t CaretFlags = 2;
    // The normal, the overwrite and the third caret.
    TCaretStyle Carets[3] = {{0, 0}, {5, 0x0000FF}, {1, 0x00FF00}};
    int32_t HLinkULine = 0;
    int32_t HLinkColor = 0xFF0000;
    int32_t PrefCurPos = 3;  // 0 top, 1 middle, 2 bottom, 3 don't care
};

// Edit "Flags": typed characters are undone and redone word by word; the
// history is kept when the document is saved.
inline constexpr int32_t kEditDropFiles = 0x1;
inline constexpr int32_t kEditGroupUndo = 0x2;
inline constexpr int32_t kEditUndoAfterSave = 0x4;
inline constexpr int32_t kEditFormatWithoutSelection = 0x80;  // font commands without a selection format the word
inline constexpr int32_t kEditKeepClipboardHistory = 0x0800;

// --------------------------------------------------------------- LoadSave

struct TLoadSaveOptions {
    int32_t Flags = 0x5AB3;
    std::u16string DocsToReload;
    std::u16string ReloadDoc_ToActivate;
    std::string DocWndPlacement;  // lines
    std::vector<std::u16string> Paths;
    std::u16string BackupFolder;  // empty: "Backup" in the home folder
    int32_t Backup_MaxFiles = 5;
    int32_t Backup_MinDiff = 2;
    int32_t Backup_AutoRemoveAfter = 120;
    int32_t AutoSave = 3;
    int32_t ReuseEncPass = 0;
    int32_t EbookMargUnit = 2;
    std::string EbookMargL = "0.5", EbookMargR = "0.5", EbookMargT = "0.5", EbookMargB = "0.5";
    int32_t EbookFntSave = 1;
    std::u16string EbookFntEmbedEx;
    // The e-book converter's command template, "%1" standing for the file.
    // It is stored as the user typed it; it is run only after being split
    // into an argument vector, never through a shell.
    std::string kindlegen_cmdline = "\"%1\"";
    std::u16string Ebook_LastSavedDoc;
    std::string BatConv_DestFmt;
    int32_t TxtEncoding = -1;
    int32_t TxtLineEnd = 0;
    uint8_t PDF = 0x3E;
};

// LoadSave "Flags".
inline constexpr int32_t kLoadSaveCompactRtf = 1 << 0;  // "Save compact RTF documents"
inline constexpr int32_t kLoadSaveSuggestFileName = 1 << 1;
inline constexpr int32_t kLoadSaveOfferProperties = 1 << 2;
inline constexpr int32_t kLoadSaveCaretPosition = 1 << 3;  // "Save cursor position to document files"
inline constexpr int32_t kLoadSaveBackups = 0x10;
inline constexpr int32_t kLoadSaveReloadDocs = 0x40;
inline constexpr int32_t kLoadSaveOpenLinkedInProgram = 0x100;
inline constexpr int32_t kLoadSaveDownloadPictures = 0x200;

// The saving options that the writers test, from the flags above: compact
// RTF without formatting white space and with native pictures, pictures as
// "\bin" data in compact RTF, and the caret position kept in saved files.
bool SaveCompactRtf();
bool SaveBinaryPictures();
bool SaveCaretPosition();

// ---------------------------------------------------------- smaller records

struct TDefDocTemplates {
    int32_t DefDocFmt = 0;  // a document format code
    // Templates for RTF, DOC, DOCX, COD and TXT documents.
    std::u16string Templates[5] = {u"Normal.rtf", u"Normal.rtf", u"Normal.rtf", u"Normal.rtf", u"Plain.rtf"};
};

struct TGlobalDynamicOptions {
    TGeneralOptions* General = nullptr;
    TDefDocTemplates DefDocTemplates;
    uint8_t Maximize = 1;
    int32_t NewDoc_Index = 1;
    uint8_t ViewMode = 0;
    uint8_t ViewModeTXT = 2;
    TViewOptions* View = nullptr;
    TEditOptions* Edit = nullptr;
    TLoadSaveOptions* LoadSave = nullptr;
};

struct TEnvelopeOptions {
    std::u16string LastAddrBook;
    std::u16string LastAddr;
    std::vector<std::u16string> CSVNames;
    std::string CSVTemplate;
    uint8_t Flags[3] = {0, 5, 0};
    std::u16string RetAddr;
    int32_t Width = 9360;
    int32_t Height = 5220;
    int32_t DA_Left = 4000;
    int32_t DA_Top = 5000;
    int32_t RA_Left = 1000;
    int32_t RA_Top = 1000;
    std::string AddrFont;  // RTF with the address styles
};

struct TPrintOptions {
    uint8_t Flags = 5;
    std::string PrnDuplexInfoEx;
    int32_t BookletSize = INT32_MAX;  // none
};

struct TSaveAsWebOptions {
    uint8_t SepFldr = 1;
    int32_t BkClr = int32_t(0x80000000);  // none
    std::u16string BkImg;
};

struct TClipLibraryOptions {
    uint8_t Flags = 3;
    std::u16string Folder;  // "Clip Library" in the home folder, not stored
    std::u16string RecentClip;
    std::u16string AddTextClip_RecentFolder;
    std::u16string AddGraphicClip_RecentFolder = u"Images";
};

// The file-name extensions that AutoCorrect treats as file names by default.
const std::vector<std::u16string>& DefaultFileExtensions();

struct TAutocorrectOptions {
    uint16_t Flags = 0x1BFF;
    uint8_t AutoBullets = 0x1F;
    std::vector<std::u16string> FileExts = DefaultFileExtensions();  // sorted
};

struct TOverusedWordsOptions {
    uint8_t Flags = 0x5B;
    int32_t MinDistance = 15;
    int32_t SentSize = 25;
};

extern TGeneralOptions GeneralOptions;
extern TViewOptions ViewOptions;
extern TEditOptions EditOptions;
extern TLoadSaveOptions LoadSaveOptions;
extern TGlobalDynamicOptions GlobalDynamicOptions;
extern TEnvelopeOptions EnvelopeOptions;
extern TPrintOptions PrintOptions;
extern TSaveAsWebOptions SaveAsWebOptions;
extern TClipLibraryOptions ClipLibraryOptions;
extern TAutocorrectOptions AutocorrectOptions;
extern TOverusedWordsOptions OverusedWordsOptions;

// Sets or clears bit in a flag word.
inline void SetOptionBit(int32_t& flags, int32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

inline bool SaveCompactRtf() { return LoadSaveOptions.Flags & kLoadSaveCompactRtf; }
inline bool SaveBinaryPictures() { return GeneralOptions.FlagsDOff & kFlagsDOffBinaryPictures; }
inline bool SaveCaretPosition() { return LoadSaveOptions.Flags & kLoadSaveCaretPosition; }
// How line painting keeps text readable against its background: 0 off, 1
// text of a set colour is nudged to contrast, 2 nudged strongly.
inline int32_t TextContrastLevel() {
    if (!(GeneralOptions.FlagsDOn & kFlagsDOnTextColours)) return 0;
    return (GeneralOptions.FlagsDOff & kFlagsDOffTextColours) ? 2 : 1;
}

// The recent-documents list "RecentDocs": a path goes to the top, an older
// entry of the same path is removed.
void AddRecentDocument(std::u16string_view path);
std::vector<std::u16string> RecentDocuments();

// The interface option that shows whole paths in menus.
bool ShowFullPathsInMenus();

}  // namespace vlx
