#pragma once
// What every test of an editor's output through the print hub starts from: the kinds installed,
// the report templates in the program's report folder, a folder for written files (`out_`) and
// the files the program opened (`opened_`, instead of opening them); each test signed in as
// 张三 of 业务一部 without flags; after it, no dialog hook and no hub.
//
//   class TestQuotationPrint : public QObject, kvtest::PrintFixture {
//       void initTestCase() { QVERIFY(startPrintTests()); }
//       void init() { startPrintTest(); }
//       void cleanup() { …the test's own hooks and editor…; endPrintTest(); }
//   };
//   KV_PRINT_ENV(env, fill);   // a window environment with the hub over its database
#include "app/install.h"
#include "data/logincontext.h"
#include "printing/printhub.h"
#include "printing/printwindow.h"
#include "printing/reportoutput.h"
#include "support/reportfolder.h"
#include "support/session.h"
#include "support/windowenv.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QTemporaryDir>

#define KV_PRINT_ENV(var, fill)     \
    KV_WINDOW_ENV(var, fill);       \
    kv::PrintHub hub_(var->db);     \
    kv::printHub = &hub_

namespace kvtest {

class PrintFixture {
protected:
    QTemporaryDir out_;
    QStringList opened_;

    // initTestCase: false when the templates could not be put in place.
    bool startPrintTests()
    {
        kv::installKinds();
        if (!installReportTemplates())
            return false;
        kv::printing::setOpenFileHook([this](const QString &path) { opened_ << path; });
        return true;
    }
    void startPrintTest()
    {
        startSession(); // 张三 of 业务一部, no flags
        opened_.clear();
    }
    void endPrintTest()
    {
        kv::printing::setSaveFileHook({});
        kv::TfrmPrint::instance()->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kv::printHub = nullptr;
    }
};

} // namespace kvtest
