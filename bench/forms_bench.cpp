// Forms and the application's loop: creating a form of 200 controls from
// its text form, scaled by 16/13, and showing it (aim: under 30 ms); one
// idle pass of the loop over a form of 500 controls (aim: under 0.2 ms).

#include <benchmark/benchmark.h>

#include <string>

#include "platform/display/headless.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"

namespace vlx {
namespace {

std::string FormText(int controls) {
    std::string text = "object BenchForm: TBenchForm\n  ClientWidth = 800\n  ClientHeight = 600\n";
    for (int i = 0; i < controls; ++i) {
        const bool windowed = i % 2 == 0;
        text += "  object C" + std::to_string(i) + ": " + (windowed ? "TCustomControl" : "TGraphicControl") + "\n";
        text += "    Left = " + std::to_string(8 + (i % 10) * 78) + "\n";
        text += "    Top = " + std::to_string(8 + (i / 10) * 28) + "\n";
        text += "    Width = 70\n    Height = 21\n    Hint = 'Control " + std::to_string(i) + "'\n  end\n";
    }
    return text + "end\n";
}

std::string& CurrentText() {
    static std::string text;
    return text;
}

class TBenchForm : public TForm {
public:
    explicit TBenchForm(TComponent* owner) : TForm(owner) {
        ReadForm([](std::string_view) {
            return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(CurrentText().data()),
                                            CurrentText().size());
        });
    }
    static const TClassInfo& ClassInfo() {
        static const TClassInfo info{"TBenchForm", &TForm::ClassInfo()};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
};

void BM_CreateScaleAndShowForm200(benchmark::State& state) {
    RegisterFrameworkClasses();
    TApp app;
    CurrentText() = FormText(200);
    SetUIFontHeight(16);
    for (auto _ : state) {
        auto* form = new TBenchForm(nullptr);
        form->Show();
        platform::headless::PumpUntilIdle();
        state.PauseTiming();
        delete form;
        platform::headless::PumpUntilIdle();
        state.ResumeTiming();
    }
    SetUIFontHeight(kDesignFontHeight);
}
BENCHMARK(BM_CreateScaleAndShowForm200)->Unit(benchmark::kMillisecond);

void BM_IdlePass500(benchmark::State& state) {
    RegisterFrameworkClasses();
    TApp app;
    CurrentText() = FormText(500);
    SetUIFontHeight(kDesignFontHeight);
    auto* form = new TBenchForm(nullptr);
    form->SetBounds(0, 0, 820, 1450);
    form->Show();
    platform::headless::PumpUntilIdle();
    int step = 0;
    for (auto _ : state) {
        // The pointer moves between two controls, so each pass changes the
        // control under the mouse.
        state.PauseTiming();
        platform::headless::MouseMove(20 + (step++ % 2) * 78, 20);
        state.ResumeTiming();
        app.Idle();
    }
    delete form;
}
BENCHMARK(BM_IdlePass500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vlx
