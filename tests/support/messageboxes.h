#pragma once
// Answers the message boxes of a window under test: collects what they show and gives the
// answers the test sets (yes/no questions, and the save question of an editor with unsaved
// changes). For tests that link the windows (shell/messages.h).
#include "forms/messages.h"

#include <QStringList>

namespace kvtest {

struct MessageBoxes {
    QStringList shown;
    bool answerYes = true;
    kv::SaveChoice saveChoice = kv::SaveChoice::Cancel;
    int saveQuestions = 0;
    MessageBoxes()
    {
        kv::setMessageHooks([this](const QString &, const QString &t) { shown << t; },
                            [this](const QString &, const QString &t) { shown << t; return answerYes; });
        kv::setSaveQuestionHook([this](const QString &, const QString &) { ++saveQuestions; return saveChoice; });
    }
    ~MessageBoxes()
    {
        kv::setMessageHooks({}, {});
        kv::setSaveQuestionHook({});
    }
    MessageBoxes(const MessageBoxes &) = delete;
    MessageBoxes &operator=(const MessageBoxes &) = delete;
};

} // namespace kvtest
