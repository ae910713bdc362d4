#pragma once
// Tab strips and page controls over the window layer's "SysTabControl32".
// A tab control's captions live in its window (parked while it has none).
// A page control shows one sheet per tab and the sheet of the selected tab;
// a sheet whose TabVisible is false keeps its place among the pages without
// a tab. Ctrl+Tab and Ctrl+Shift+Tab move between the pages that have tabs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/strings.h"
#include "platform/user/control_defs.h"
#include "ui/framework/controls.h"
#include "ui/framework/custom_controls.h"

namespace vlx {

class TTabControl;
class TPageControl;

// The captions of a tab control, kept in its window; each tab's object is
// the tab's value.
class TTabStrings final : public TStrings {
public:
    explicit TTabStrings(TTabControl* tabControl);

    int32_t GetCount() const override;
    std::u16string GetW(int32_t index) const override;
    void* GetObject(int32_t index) const override;
    void PutW(int32_t index, std::u16string_view w) override;
    void PutObject(int32_t index, void* object) override;
    void SetUpdateState(bool updating) override;
    void Clear() override;
    void Delete(int32_t index) override;
    void InsertW(int32_t index, std::u16string_view w) override;

    TTabControl* TabControl;
};

class TTabControl : public TWinControl {
public:
    explicit TTabControl(TComponent* owner);
    ~TTabControl() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    int32_t GetTabIndex();
    void SetTabIndex(int32_t index);
    void SetTabs(TStrings* tabs) { Tabs->Assign(tabs); }
    virtual void Change();
    // The tab rows are laid out again and the contents aligned (not while
    // the tabs are being updated).
    void TabsChanged();
    // The tab window, made on demand; nullptr while there can be none.
    HWND TabsWindow();
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void AlignControls(TControl* control, RECT& rect) override;

    void WMDestroyTabs(TMessage& m);
    void WMSizeTabs(TMessage& m);
    void FMFontChangedTabs(TMessage& m);
    void FMSysColorChange(TMessage& m);
    void FNNotify(TMessage& m);

    TTabStrings* Tabs = nullptr;
    TStringList* SavedTabs = nullptr;
    bool Updating = false;
    TNotifyMethod OnChange;
    TControlCanvas* Canvas = nullptr;
    // How many times the tab rows were laid out again (TabsChanged with a
    // window).
    int32_t RowLayouts = 0;
};

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    int32_t PageIndex() const;
    // The tab's index: -1 without a tab, else the number of earlier pages
    // that have one.
    int32_t TabIndex() const;
    void SetPageControl(TPageControl* pageControl);
    void SetTabVisible(bool value);
    void ReadState(TReader* reader) override;
    void CreateParams(TCreateParams& params) override;
    void FMTextChangedSheet(TMessage& m);

    TPageControl* PageControl = nullptr;
    bool TabVisible = true;
    bool TabShowing = false;

protected:
    void SetTabVisibleProperty(int32_t v) { SetTabVisible(v != 0); }
    void ShowTab();
    void RemoveTab();
    friend class TPageControl;
};

class TPageControl : public TTabControl {
public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    int32_t PageCount() const { return int32_t(Pages.size()); }
    TTabSheet* GetPage(int32_t index) const {
        return index >= 0 && index < PageCount() ? Pages[size_t(index)] : nullptr;
    }
    // Only this control's sheets, or none.
    void SetActivePage(TTabSheet* sheet);
    void ChangeActivePage(TTabSheet* sheet);
    // The active page follows the selected tab.
    void UpdateActivePage();
    void Change() override;
    void FMDialogKeyPages(TMessage& m);

    TTabSheet* ActivePage = nullptr;
    std::vector<TTabSheet*> Pages;

protected:
    void SetActivePageProperty(TComponent* page) { SetActivePage(dynamic_cast<TTabSheet*>(page)); }
    friend class TTabSheet;
};

}  // namespace vlx
