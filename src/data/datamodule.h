#pragma once
// Common ground of the two data modules: a named registry of datasets on one connection.
#include "data/dataset.h"

#include <QHash>
#include <QObject>
#include <QStringList>

namespace kv {

class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(const QString &name, QObject *parent = nullptr);

    // The dataset of this module with that name (case-insensitive), or nullptr.
    Dataset *dataset(const QString &name) const;
    QStringList datasetNames() const { return order_; }
    // Datasets opened when the module connected, in the order they were opened.
    QStringList openedAtCreation() const { return openedAtCreation_; }

protected:
    // Declares a dataset of this module; `batch` selects batch-optimistic writes.
    Dataset *make(const QString &name, const QString &sql, bool batch = false);
    // Opens the named datasets in order; stops at the first failure (err says which).
    bool openInOrder(const QStringList &names, DbError *err);

    Db conn_;

private:
    QHash<QString, Dataset *> byName_;
    QStringList order_;
    QStringList openedAtCreation_;
};

} // namespace kv
