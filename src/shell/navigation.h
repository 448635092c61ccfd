#pragma once
// The navigation tree: the items a person may enter (table `permit`, enter on), grouped as
// table `treeview` prescribes, and the captions' roles in the dispatch.
//
// The tree is built as plain data (NavNode) and drawn by the main window; tests compare it as
// indented text.
#include <QString>
#include <QStringList>
#include <vector>

namespace kv {

class Db;
struct DbError;

struct NavNode {
    QString caption;
    bool group = false;
    std::vector<NavNode> children;
};

// One entered permit row of the person, or a display row added for the tree.
struct EnteredItem {
    QString item;
    int pId = 0;
    QString category;
};

// The person's permit rows with enter on, in the order they were stored, followed by the
// display rows: the customer, supplier and service-provider subgroups' pages and the
// verification-form pages, each family when the person holds its item, and the proforma
// invoices' page right after 出口合同.
std::vector<EnteredItem> enteredItems(const Db &db, const QString &personId, DbError *err = nullptr);

// The tree under the root "Korvalis". On a read error `err` is set and the tree holds what
// was built so far.
NavNode buildNavigation(const Db &db, const QString &personId, DbError *err = nullptr);

// The tree as text: one line per node, two blanks of indent per level, groups marked "+ ".
QString navigationText(const NavNode &root);

// Captions that only group other nodes: selecting one shows the dashboard area.
bool isGroupCaption(const QString &caption);
// The partner pages (no period controls, the mode box instead).
bool isPartyPage(const QString &caption);
// The verification-form pages.
const QStringList &verificationCaptions();
// The proforma invoices' page ("形式发票"), listed with the export contract's item.
QString proformaCaption();
// The permit item that a node's page checks ("客户" for the customer pages, "核销单管理" for
// the verification pages, "出口合同" for the proforma invoices, the caption itself for every
// other page, the reminder items among them); empty for the group captions, which open no page.
QString permitItemFor(const QString &caption);

} // namespace kv
