#pragma once
// The line-source chooser as a user answers it, for tests of the line sources that link the
// windows: the editor opened as its list page opens it, then the chooser's source clicked,
// "确定", and the picker that opens handed to the test's step.
//
//   kvtest::answerChooser<TfrmExcel>(LineSource::Excel, [](TfrmExcel *w) { ... });
//   editor->runCommand(int(ContractCommand::DataChoice));
#include "linesources/datachoice.h"
#include "lists/recordcommands.h"
#include "support/modaldialog.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace kvtest {

// The editor of the record `no` of kind `code`, opened as the list page opens it.
template <class Editor>
Editor *openEditorOf(int code, const QString &no)
{
    kv::lists::RecordRequest r;
    r.moduleCode = code;
    r.key = no;
    return Editor::open(r);
}

// Answers the next chooser: `source` clicked, the picker `Picker` handed to `step`, "确定".
template <class Picker>
void answerChooser(kv::linesources::LineSource source, const std::function<void(Picker *)> &step)
{
    whenModal<kv::linesources::TfrmDataChoice>([source, step](kv::linesources::TfrmDataChoice *chooser) {
        QRadioButton *b = chooser->choiceButton(source);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
        QVERIFY(b->isChecked());
        whenModal<Picker>(step);
        QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
    });
}

} // namespace kvtest
