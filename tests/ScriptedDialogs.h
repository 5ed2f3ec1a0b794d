// Dialogs that answer from a script and record how they were asked, so no test opens one.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "Dialogs.h"

namespace sigil::testing {

class ScriptedDialogs final : public Dialogs {
public:
    std::deque<std::optional<QString>> pictureAnswers;
    std::deque<QStringList> picturesAnswers;
    std::deque<std::optional<TColor>> colourAnswers;
    std::deque<std::optional<QString>> savePathAnswers;
    std::deque<std::optional<QString>> packAnswers;

    QStringList titles;                // of every file dialog, in order
    QStringList saveSuggestions;       // of every save dialog, in order
    std::vector<TColor> colourStarts;  // of every colour dialog, in order
    QStringList worked;                // files that loaded or were written, "pack:" or "picture:"

    std::optional<QString> OpenPicture(QWidget*, const QString& title) override {
        titles << title;
        return Next(pictureAnswers).value_or(std::nullopt);
    }
    QStringList OpenPictures(QWidget*, const QString& title) override {
        titles << title;
        return Next(picturesAnswers).value_or(QStringList());
    }
    std::optional<TColor> ChooseColour(QWidget*, TColor start) override {
        colourStarts.push_back(start);
        return Next(colourAnswers).value_or(std::nullopt);
    }
    std::optional<QString> AskSavePath(QWidget*, const QString& title,
                                       const QString& suggestion) override {
        titles << title;
        saveSuggestions << suggestion;
        return Next(savePathAnswers).value_or(std::nullopt);
    }
    std::optional<QString> OpenPack(QWidget*, const QString& title) override {
        titles << title;
        return Next(packAnswers).value_or(std::nullopt);
    }
    void Worked(FileKind kind, const QString& file) override {
        worked << (kind == FileKind::Pack ? QStringLiteral("pack:") : QStringLiteral("picture:")) +
                      file;
    }

private:
    // An unscripted dialog is cancelled.
    template <typename T>
    static std::optional<T> Next(std::deque<T>& answers) {
        if (answers.empty()) return std::nullopt;
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

}  // namespace sigil::testing
