#pragma once
// Dialogs for tests: records every dialog shown and answers Yes/No questions from a
// queue, then with the default answer.
#include "platform/shell/dialogs.h"

#include <QString>

#include <deque>
#include <optional>
#include <vector>

enum class ShownKind {
    MessageDialog,
    PlainMessage,
    ErrorBox,
    OpenFile,
    SaveFile,
    Choice,
    ChoiceRefused
};

struct ShownDialog {
    ShownKind kind;
    DialogType type; // message dialogs only
    DialogButtons buttons;
    QString text;
};

class ScriptedDialogs : public Dialogs {
public:
    std::vector<ShownDialog> shown;
    std::deque<DialogAnswer> answers;
    DialogAnswer defaultAnswer = DialogAnswer::No;
    // Answers to file dialogs and choices, in order; cancelled when none is left.
    std::deque<QString> fileNames;
    // What each save dialog offered.
    std::vector<QString> suggestedFiles;
    std::deque<std::optional<int>> choices;
    std::vector<int> choiceInitials;

    DialogAnswer MessageDlg(const QString& text, DialogType type, DialogButtons buttons) override {
        shown.push_back({ShownKind::MessageDialog, type, buttons, text});
        if (buttons == DialogButtons::Ok)
            return DialogAnswer::Ok;
        if (answers.empty())
            return defaultAnswer;
        const DialogAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowMessage(const QString& text) override {
        shown.push_back({ShownKind::PlainMessage, DialogType::Error, DialogButtons::Ok, text});
    }
    void ShowErrorBox(const QString& message) override {
        shown.push_back({ShownKind::ErrorBox, DialogType::Error, DialogButtons::Ok, message});
    }

    QString OpenFileName(const QString& caption, const QString&) override {
        return NextFileName(ShownKind::OpenFile, caption);
    }
    QString SaveFileName(const QString& caption, const QString& suggested,
                         const QString&) override {
        suggestedFiles.push_back(suggested);
        return NextFileName(ShownKind::SaveFile, caption);
    }
    // A choice dialog: recorded with the text it shows for the item first chosen; each
    // answer is an item confirmed, whose refusal is recorded (the dialog stays open for
    // the next answer), or none to cancel.
    std::optional<int> Choose(const ChoiceRequest& request) override {
        shown.push_back({ShownKind::Choice, DialogType::Warning, DialogButtons::Ok,
                         request.describe(request.initial)});
        choiceInitials.push_back(request.initial);
        while (!choices.empty()) {
            const std::optional<int> choice = choices.front();
            choices.pop_front();
            if (!choice)
                return std::nullopt;
            const QString why = request.check(*choice);
            if (why.isEmpty())
                return choice;
            shown.push_back({ShownKind::ChoiceRefused, DialogType::Error, DialogButtons::Ok, why});
        }
        return std::nullopt;
    }

    void Clear() {
        shown.clear();
        answers.clear();
        fileNames.clear();
        choices.clear();
        choiceInitials.clear();
    }

    // The texts shown so far, of one kind.
    std::vector<QString> Texts(ShownKind kind) const {
        std::vector<QString> texts;
        for (const ShownDialog& dialog : shown)
            if (dialog.kind == kind)
                texts.push_back(dialog.text);
        return texts;
    }

private:
    QString NextFileName(ShownKind kind, const QString& caption) {
        shown.push_back({kind, DialogType::Warning, DialogButtons::Ok, caption});
        if (fileNames.empty())
            return {};
        const QString name = fileNames.front();
        fileNames.pop_front();
        return name;
    }
};
