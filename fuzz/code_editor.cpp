// Text pasted, set or typed into the source editor: the first byte picks the caret, the rest is the
// text. Every way in keeps the lines well formed, and undoing everything gives the text back.
#include "ui/codeedit/QorColorEditModel.h"
#include "ui/codeedit/QorColorEditUtf8.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    QorColorEditModel model;
    model.SetClientSize(200, 100);
    model.SetText("first line\n\tsecond\nthird");
    model.EmptyUndoBuffer();
    QorString before;
    model.GetText(before);
    model.SetSelection(data[0] % 7, (data[0] >> 3) % 4, data[0] % 5, (data[0] >> 5) % 4);
    model.Paste(QorString(bytes));
    model.InsertLine(QorString(bytes), 1);
    for (char32_t c : QorColorEditUtf8::Decode(QorString(bytes)))
        model.TypeCharacter(c);
    for (int32_t line = 0; line < model.GetLineCount(); ++line)
        if (model.GetText().GetColors(line).size() != model.GetText().GetLine(line).size())
            std::abort();
    while (model.CanUndo())
        model.Undo();
    QorString after;
    model.GetText(after);
    if (!(after == before))
        std::abort();
    QorColorEditModel whole;
    whole.SetText(QorString(bytes));
    return 0;
}
