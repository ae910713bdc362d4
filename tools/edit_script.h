#pragma once
// Edit scripts: a small text language that applies document commands to a
// document in order, as "vlxtool edit" and the tests use it. A script is one
// command a line; blank lines and lines starting with "#" are skipped.
//
//   select all                      the whole text of the caret's story
//   select POS                      the caret at POS, nothing selected
//   select POS POS [POS POS ...]    one range per pair of positions
//   perform NAME [key=value ...]    runs the document command NAME
//   undo [N]                        takes back the last N commands (1)
//   redo [N]                        repeats N undone commands (1)
//
// A position is [STORY:]PARAGRAPH:OFFSET, the paragraph counted from 0
// within the story (main, footnotes, endnotes, headers; main when left
// out). A value holding blanks is written in double quotes, with \" \\ and
// \n (a paragraph break) as escapes. The commands and their keys are listed
// by EditCommandNames and documented in the README.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/exception.h"

namespace vlx {

class TDoc;

// A script that cannot be read, or a line that could not be carried out:
// the message starts with "line N: ".
class EEditScript final : public Exception {
public:
    EEditScript(int32_t line, const std::string& message);
    int32_t Line;
};

// One line of a script, read and checked.
struct TEditScriptLine {
    int32_t Number = 0;  // counted from 1
    std::string Verb;    // select, perform, undo, redo
    std::string Command;
    std::vector<std::string> Words;                            // positional words after the verb
    std::vector<std::pair<std::string, std::string>> Options;  // key=value, in order
    std::string Text;                                          // the line as written
};

class TEditScript {
public:
    // Reads and checks every line (verbs, command names, keys and the form
    // of their values); EEditScript names the first bad line.
    explicit TEditScript(std::string_view text);

    // Carries out the lines in order. Each perform runs through
    // TDoc::Perform as one undoable command; a document without a window
    // is given one for the run, so that its commands are recorded. The
    // first line that fails raises EEditScript with the reason; the lines
    // before it stay done.
    void Run(TDoc& doc) const;

    const std::vector<TEditScriptLine>& Lines() const { return Lines_; }

private:
    std::vector<TEditScriptLine> Lines_;
};

// Reads and runs a script in one go.
void RunEditScript(TDoc& doc, std::string_view text);

// The command code of a perform name; -1 for a name the scripts do not know.
int32_t EditCommandCode(std::string_view name);
// Every perform name, in command-code order.
std::vector<std::string> EditCommandNames();

}  // namespace vlx
