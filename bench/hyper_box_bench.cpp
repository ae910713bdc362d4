// The link text box and the tree built on it: laying out and painting
// 10,000 lines of markup (aim: under 20 ms), and building a tree view of
// 5,000 nodes again (aim: under 30 ms).

#include <benchmark/benchmark.h>

#include <string>

#include "platform/display/headless.h"
#include "ui/framework/hyper_box.h"
#include "ui/framework/tree_view.h"

namespace vlx {
namespace {

// Measures repeated layout of a link text box and a tree view inside a real window. Each benchmark
// creates a host window, attaches the control, fills it and pumps messages until idle, so that
// work left over from setup stays out of the timed loop. The window class is registered once, on
// the first call, since a second registration of the same name would fail. The controls have no
// owner, so each is deleted by hand, before its host window is destroyed.
HWND HostWindow() {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"VlxHyperBoxBench";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    return CreateWindowExW(0, u"VlxHyperBoxBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                           nullptr, nullptr);
}

void BM_HyperBoxReflowAndPaint10000Lines(benchmark::State& state) {
    const HWND host = HostWindow();
    auto* box = new THyperBox(nullptr);
    box->SetParentWindow(host);
    box->SetBounds(0, 0, 400, 600);
    box->VisibleLines = 40;
    std::u16string text;
    for (int i = 0; i < 10000; ++i)
        text += u"\x0C"
                u"Style " +
                std::u16string(1, char16_t(u'A' + i % 26)) + u"\x0C based on " +
                FormatHyperLink(i, u"Normal paragraph text") + u"\x0D";
    box->SetHyperText(text);
    platform::headless::PumpUntilIdle();
    for (auto _ : state) {
        box->Reflow(0, nullptr);
        box->Repaint();
    }
    delete box;
    DestroyWindow(host);
}
BENCHMARK(BM_HyperBoxReflowAndPaint10000Lines)->Unit(benchmark::kMillisecond);

void BM_TreeViewRebuild5000Nodes(benchmark::State& state) {
    const HWND host = HostWindow();
    auto* tree = new TTreeView(nullptr);
    tree->SetParentWindow(host);
    tree->SetBounds(0, 0, 300, 500);
    tree->MaxHeight = 500;
    // The tree holds this variable's address, so it must outlive the tree.
    int32_t topLine = 0;
    tree->TopLineVar = &topLine;
    // Chains of ten below 500 roots.
    int32_t id = 0;
    for (int i = 0; i < 500; ++i) {
        TTreeNode* node = tree->Root->Add(new TTreeNode("Style " + std::to_string(id), id));
        ++id;
        // Each new node becomes the parent of the next. Root i takes id 10 * i and its chain the
        // nine after it, so i = 1 covers 10 to 19.
        for (int k = 1; k < 10; ++k, ++id) node = node->Add(new TTreeNode("Style " + std::to_string(id), id));
    }
    // This is the root of chain 250, halfway through the 5,000 ids.
    tree->SelectedId = 2500;
    platform::headless::PumpUntilIdle();
    for (auto _ : state) tree->Rebuild();
    delete tree;
    DestroyWindow(host);
}
BENCHMARK(BM_TreeViewRebuild5000Nodes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlx
