// The file name dialogue procedure.
#include "dialogue/file_name_entry.h"
#include "dialogue/message.h"

#include "engine/screen_setup.h"

namespace virn {

namespace {

// Turns a file name typed by the user into a saved or loaded file, asking again until it works or
// the name is empty. Both public dialogues loop over the same steps: askFileName prompts and
// completes the name, the file is tried, and reportFailure shows the message for that dialogue
// before the next round. The FileDialogue value passed through each step selects the prompt,
// extension and failure text.
struct DialogueTexts {
    const char* prompt;
    const char* extension;
};

DialogueTexts textsOf(FileDialogue dialogue) {
    switch (dialogue) {
        case FileDialogue::saveHistory: return {"File to save to: ", historyExtension};
        case FileDialogue::loadHistory: return {"File to load from: ", historyExtension};
        case FileDialogue::savePattern: return {"File to save pattern to: ", patternExtension};
        case FileDialogue::loadPattern: return {"File to load pattern from: ", patternExtension};
    }
    return {"", ""};
}

std::string failureMessage(FileDialogue dialogue, const std::string& name) {
    switch (dialogue) {
        case FileDialogue::saveHistory: return "Can't open save file, try again";
        case FileDialogue::loadHistory: return loadFailureMessage;
        case FileDialogue::savePattern: return "Can't save to " + name;
        case FileDialogue::loadPattern: return "File " + name + "not found";
    }
    return {};
}

// Empty or all-blank input comes back as an empty string with no extension added, which both loops
// take as giving up.
std::string askFileName(Platform& platform, FileDialogue dialogue) {
    clearMessageArea(platform.screen());
    DialogueTexts texts = textsOf(dialogue);
    return completeFileName(namePrompt(platform, texts.prompt), texts.extension);
}

// The name of a file to load, while the platform offers its own files; the offer ends with the
// question however it ends.
std::string askLoadName(Platform& platform, FileDialogue dialogue) {
    // The destructor withdraws the offer on a normal return and also when an exception leaves the
    // prompt.
    struct Offer {
        Platform& platform;
        ~Offer() { platform.offerFiles(nullptr); }
    } offer{platform};
    // A history loads from a history file or from a picture that carries one.
    platform.offerFiles(dialogue == FileDialogue::loadPattern ? patternExtension : ".vrn,.png");
    return askFileName(platform, dialogue);
}

void reportFailure(Platform& platform, FileDialogue dialogue, const std::string& name) {
    clearMessageArea(platform.screen());
    showMessage(platform, failureMessage(dialogue, name));
}

// The overwrite question; true when the reply starts with Y.
bool mayOverwrite(Platform& platform, const std::string& name) {
    clearMessageArea(platform.screen());
    platform.screen().print("File " + name);
    std::string reply = linePrompt(platform, " exists, overwrite? ");
    // An empty reply counts as no.
    return !reply.empty() && (reply[0] == 'Y' || reply[0] == 'y');
}

}  // namespace

std::string completeFileName(std::string_view fileName, std::string_view defaultExtension) {
    std::size_t first = fileName.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::size_t last = fileName.find_last_not_of(' ');
    std::string name(fileName.substr(first, last - first + 1));
    // Only the part after the last slash is searched for a dot, so a dot in a directory name does
    // not count: " runs.old/maze " is trimmed, its component is "maze", and the extension is
    // added. A name such as "maze.txt" or "maze." stays as typed.
    std::size_t slash = name.rfind('/');
    std::string_view component = slash == std::string::npos ? std::string_view(name)
                                                            : std::string_view(name).substr(slash + 1);
    if (component.find('.') == std::string_view::npos) name += defaultExtension;
    return name;
}

bool saveWithDialogue(Platform& platform, FileDialogue dialogue, const std::function<void(SaveFile&)>& writeLines,
                      std::string* savedName) {
    for (;;) {
        std::string name = askFileName(platform, dialogue);
        if (name.empty()) return false;
        // The name as typed is shown; the file system gets it in UTF-8.
        const std::string path = utf8FromLatin1(name);
        // Refusing to overwrite goes back to the name prompt; it does not end the dialogue.
        if (fileExists(path) && !mayOverwrite(platform, name)) continue;
        SaveFile file;
        if (!file.open(path)) {
            reportFailure(platform, dialogue, name);
            continue;
        }
        // Runs again from the start if the commit fails and another name is given, so the callback
        // must be repeatable and must not use up its data.
        writeLines(file);
        if (!file.commit()) {
            reportFailure(platform, dialogue, name);
            continue;
        }
        platform.fileWritten(path);
        // The caller gets the completed name as typed, not the UTF-8 path, and its string is left
        // alone when the user gives up.
        if (savedName) *savedName = name;
        return true;
    }
}

bool loadWithDialogue(Platform& platform, FileDialogue dialogue, std::string& bytes, std::string* loadedName) {
    for (;;) {
        std::string name = askLoadName(platform, dialogue);
        if (name.empty()) return false;
        if (readWholeFile(utf8FromLatin1(name), bytes)) {
            if (loadedName) *loadedName = name;
            return true;
        }
        reportFailure(platform, dialogue, name);
    }
}

}  // namespace virn
