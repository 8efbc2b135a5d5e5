// One keystroke in a 200-character text field: the edit, the new paragraph's
// layout and the painter record published, as the message thread does it.
// Each iteration types one character and deletes it again (two keystrokes);
// "keystroke" reports the time of one.
#include "framework/widgets/QelTextEditor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
void BM_TextFieldKeystrokeIn200Characters(benchmark::State& state)
{
    QelTextEditor field;
    field.setSize(192, 26);
    juce::String text;
    for (int i = 0; i < 200; ++i)
        text += juce::juce_wchar("abcdefghij klmnopqrstuvwxyz"[i % 27]);
    field.setText(text);
    field.moveCaretTo(100, false);
    const juce::KeyPress typed('q', 0, 'q'), backspace(juce::KeyPress::backspaceKey);
    for (auto _ : state)
    {
        field.keyPressed(typed);
        field.keyPressed(backspace);
    }
    if (field.getTotalNumChars() != 200)
        state.SkipWithError("the field did not keep its text");
    state.counters["keystroke"] = benchmark::Counter(double(state.iterations()) * 2,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TextFieldKeystrokeIn200Characters)->Unit(benchmark::kMicrosecond);
} // namespace
