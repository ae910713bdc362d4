/*
 * Builds the text of one settings file in memory and returns it; writing it to disk is left to the
 * caller. The text is a run of bracketed section headers, each followed by its key=value lines.
 * The root argument supplies the start of the file and folder paths, and the other three arguments
 * are inserted unchanged as the values of EbookMeta, WritingData and CustomData. Names such as
 * Flags, Toolbars and Ctrls occur in more than one section, so a line has its meaning only under
 * its own header and must not be moved to another. The function keeps no state, so equal arguments
 * give equal text.
 */
#pragma once
// A settings file in which every key of every option record holds a value
// other than its default, for the round-trip test and the benchmark.

#include <string>

namespace vlx::test {

// The settings file of the round trip: every key of every option record set
// to a value other than its default (paths lie outside the home folder, so
// they are stored as they are).
inline std::string FullSettings(const std::string& root, const std::string& ebookMeta, const std::string& writingData,
                                const std::string& customData) {
    // The slash is added here, so root is expected without one: /x becomes /x/ and the styles file
    // /x/styles.rtf. Entries that name folders, such as the first ones of DocPaths and PicPaths,
    // add their own closing slash, giving /x/d/ and /x/p/. Nothing here creates these files or
    // folders; only their names go into the text. Some values hold several paths: DocsToReload
    // separates them with a semicolon, and Paths uses double bars, where four bars in a row leave
    // the entry between p0 and p2 empty.
    const std::string r = root + "/";
    // Values packed from several fields are written as shifts or hex here but reach the text in
    // decimal: 2 << 16 | 4 << 8 | 3 is 131072 + 1024 + 3, so TblData=132099. Shifts bind tighter
    // than the bar, so they need no parentheses. Counts must agree with the numbered entries they
    // announce: FindCount=2 goes with F0 and F1, ReplaceCount=1 with R0, and Count=2 under
    // DateTime with its subsections 0 and 1. The inserted arguments must hold no line break, which
    // would start a new line within the section. Double backslashes in the literals give a single
    // one in the text.
    return "[General]\n"
           "LastRunVer=50000017\nRunCount=4\nFlags=" +
           std::to_string(0x250139F0 | 0x200 | 0x04000000) +
           "\nFlagsDOn=2147483392\nFlagsDOff=524291\nODlgData=" + std::to_string(60 << 24 | 50 << 16 | 3 << 8 | 2) +
           "\nFavSubfolder=Mine\nSaveSelAsFmt=DOCX\nOSDlgData=" + std::to_string(5 << 24 | 4 << 16 | 3 << 8 | 2) +
           "\nSavePicTmplt=Pic%s%s\nDocTemplate=Letter.rtf\nImportStylesFile=" + r +
           "styles.rtf\nCBCats=258\nInsSymbol_Font=Symbol\nInsSymbol_Char=169\nFntScale=150\nHiliteCol=65280\n"
           "FontCol=16711680\nINDEX_Instr=INDEX \\c \"2\"\nDefBulList=3\nDefNumList=4\nDefOutlList=5\nLastBulPic=" +
           r +
           "bullet.png\nNoteKind=1\nFtn_CustomMarkFont=Symbol\nFtn_CustMarkSymb=42\nSideBySide_Zoom=80\n"
           "SideBySide_ZoomKind=1\nNavObjType=7\nTblData=" +
           std::to_string(2 << 16 | 4 << 8 | 3) +
           "\nInsTableRows=9\nTableToText_CellSep=9\nWritingTarget=2000\nWritingTargetType=1\n"
           "HRProps={\\sp{\\sn fillColor}{\\sv 255}}\nDropCapProps=0204000000000000\nDropCapFont=Georgia\n"
           "SavedSearches=one||two\nBFR=alpha||beta\nMeasurements=4\nHistories=20\nFontSizes=1400000018000000\n"
           "UsrName=Tester\nSCFlags=240\nSCUL=16711935\nInsPgNum=768\nTxtRender=1\nKAccels=2\nTOC=TOC \\o \"1-2\"\n"
           "TocTempl=Toc.rtf\nOptMsg=03010502\nNotif1=a||b\nNotif2=c\nHotKeyOverridesEx=01000000aabb\n"
           "ComplexCmdHotKeys0=x||y\nComplexCmdHotKeys3=z\nSymbolHotKeys=s\nFavFonts=Courier||Georgia\n"
           "FavSymbols=sym\t169\nEbookMeta=" +
           ebookMeta + "\nWritingData=" + writingData +
           "\nFormatPalette={\\rtf1 palette}\nListGallery={\\rtf1 gallery}\nToolbars=0102\nToolbarsClassic=0304\n"
           "[DefDocTemplates]\nDefDocFmt=DOC\nTemplate_RTF=a.rtf\nTemplate_DOC=b.rtf\nTemplate_DOCX=c.rtf\n"
           "Template_COD=d.rtf\nTemplate_TXT=e.rtf\n"
           "[Envelopes]\nLastAddrBook=" +
           r +
           "book.csv\nLastAddr=Someone\nCSVNames=Name||Street\nCSVTemplate=%1\n"
           "Flags=" +
           std::to_string(0x010401) +
           "\nRetAddr=Me||Street\nWidth=10000\nHeight=6000\nDA_Left=3000\nDA_Top=6000\nRA_Left=500\nRA_Top=1500\n"
           "AddrFont={\\rtf1 addr}\n"
           "[MainWnd]\nState=0\nx_1920x1080=100\ny_1920x1080=50\ncx_1920x1080=1200\ncy_1920x1080=800\n"
           "[NewDocParams]\nMaximize=0\nNewDoc_Index=7\nViewMode=1\nViewModeTXT=0\n"
           "[Preview]\nZoom=75\nZoomKind=1\nCtrls=" +
           std::to_string(0x010101) +
           "\nMouseMode=5\n"
           "[FindReplace]\nSize=1\nFindTextFlags=9\nFindCount=2\nF0=foo\nF1=bar\nReplaceCount=1\nR0=baz\n"
           "[View]\nFlags=12345\nFldShading=1\nToolbars=" +
           std::to_string(0x010102) + "\nDocBar=" + std::to_string(0x040300) +
           "\nDocBarWidth=200\nSBarPanels3=" + std::to_string(0x10FC05) +
           "\nControlBoard=512\nCB_cx=300\nCBTab=" + std::to_string(7 | 3 << 16) +
           "\nDisCBTabs=32\nCBTabs2=12\nDocMapLvls=4\nLstManType=1\nFS_GUI=127\nDefZoom=-2\nSpotlight=300\n"
           "SpotlightH=100\nCtrls=" +
           std::to_string(0x020101) +
           "\n[Edit]\nFlags=1234567\nDozerOzez_SuggAddedLength=5\nColH=2\nClipFmts=5\nMargBellArea=1440\n"
           "CaretFlags=" +
           std::to_string(0x02060103) +
           "\nCaretCol=255\nCaretOvrCol=65280\nCaretIndCol=16711680\nHLinkULine=1\nHLinkColor=128\nPrefCurPos=1\n"
           "[LoadSave]\nFlags=" +
           std::to_string(0x5AF2) + "\nDocsToReload=" + r + "a.rtf;" + r + "b.rtf!r\nReloadDoc_ToActivate=" + r +
           "a.rtf\nDocWndPlacement=" + r +
           "a.rtf||0||0||100||100||\n"
           "Paths=" +
           r + "p0||||" + r + "p2\nBackupFolder=" + r +
           "backups\nBackup_MaxFiles=7\nBackup_MinDiff=4\nBackup_AutoRemoveAfter=30\nAutoSave=10\nReuseEncPass=3\n"
           "EbookMargUnit=1\nEbookMargL=1\nEbookMargR=1.5\nEbookMargT=2\nEbookMargB=0.25\nEbookFntSave=2\n"
           "EbookFntEmbedEx=Arial\nkindlegen_cmdline=kindlegen \"%1\" -c2\nEbook_LastSavedDoc=" +
           r +
           "book.epub\nBatConv_DestFmt=DOCX\nTxtEncoding=3\nTxtLineEnd=2\nPDF=7\n"
           "[DocPaths]\n1=" +
           r + "d/\nLocked=1\n[PicPaths]\n1=" + r + "p/\n[RecentDocs]\n1=" + r + "r.rtf\n2=" + r +
           "s.rtf\n[InsertDocs]\n1=" + r + "i.rtf\n[InsertPics]\n1=" + r +
           "i.png\n"
           "[Print]\nFlags=6\nPrnDuplexInfoEx=abc\nBookletSize=28\n"
           "[LangHistory]\n1=1033\n"
           "[ColorScheme]\nMode0UI=15790320\nMode0CS=000000FF\nMode1UI=1052688\nMode1CS=00FFFFFF\n"
           "Mode2UI=255\nMode2CS=0000FF00\nColorMode=2\nColPal=?\nMoreCols=5\nColDlg_CustCols=00112233\n"
           "[Autocorrect]\nFlags=4095\nAutoBullets=3\nFileExts=doc||txt\n[Autocorrect\\0]\nx=y\n"
           "[SaveAsWeb]\nSepFldr=0\nBkClr=255\nBkImg=" +
           r +
           "bk.png\n"
           "[ClipLib]\nFlags=1\nRecentClip=" +
           r +
           "clip.rtf\nAddTextClip_RecentFolder=Texts\n"
           "AddGraphicClip_RecentFolder=Pics\n"
           "[DateTime]\nFlags=259\nCount=2\n[DateTime\\0]\nLang=1031\nDefDateFmt=5\nDefTimeFmt=19\n"
           "Overrides=||x\n[DateTime\\1]\nLang=1036\nDefDateFmt=2\nDefTimeFmt=28\n"
           "[Hyphenation]\nExceptions=hy-phen\n[Sounds\\Scheme]\na=b\n"
           "[OverusedWords]\nFlags=1\nMinDistance=30\nSentSize=40\nCustomData=" +
           customData + "\n";
}

}  // namespace vlx::test
