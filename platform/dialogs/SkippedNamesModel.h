#pragma once
// The file dialog's list with the files Qt leaves out. Qt's folder listing skips every name
// that is not valid UTF-8 (a Latin-1 name from an old archive), since no string of its own
// gives those bytes back. This model stands between the dialog's file system model and its
// views, and adds such files of the shown folder after Qt's own rows, each under the name
// Qt would show for it (a replacement mark for each byte it cannot read), filtered by the
// dialog's name filters, and knows the bytes of each.
#include <QIdentityProxyModel>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QFileDialog;

namespace orvane::platform {

class SkippedNamesModel : public QIdentityProxyModel {
 public:
  explicit SkippedNamesModel(QObject* parent = nullptr) : QIdentityProxyModel(parent) {}

  // Takes a QFileSystemModel; its root path is the folder listed.
  void setSourceModel(QAbstractItemModel* source) override;

  // Lists the folder again: after its root path or its name filters changed.
  void Refresh();

  // Whether index is one of the added files.
  bool IsSkippedName(const QModelIndex& index) const;
  // The added files' names, as shown.
  const QStringList& Names() const { return names_; }
  // The bytes of the file an added row stands for (its folder and name); empty for
  // another row.
  std::string PathBytes(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QItemSelection mapSelectionToSource(const QItemSelection& selection) const override;
  // Searched through this model's own rows, so that typing a name's start finds an added
  // file too.
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                        Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

 private:
  // What a chosen or current row was before the source sorts its rows: its source row, or
  // for an added file its place among them.
  struct Held {
    QPersistentModelIndex index;
    QPersistentModelIndex source;
    int skipped = -1;
  };

  bool IsListedFolder(const QModelIndex& parent) const;
  int SourceRows() const;
  void SourceLayoutToChange(const QList<QPersistentModelIndex>& parents, QAbstractItemModel::LayoutChangeHint hint);
  void SourceLayoutChanged(const QList<QPersistentModelIndex>& parents, QAbstractItemModel::LayoutChangeHint hint);

  QPersistentModelIndex root_;  // the listed folder in the source model
  QString folder_;              // its path, as Qt shows it
  QStringList names_;
  std::vector<std::string> paths_;  // the bytes of each added file, as names_
  std::vector<Held> held_;
};

// Shows the files Qt leaves out in a widget file dialog that chooses files: installs a
// SkippedNamesModel, keeps it on the dialog's folder and name filter, and lets such a file
// be chosen as any other (a click puts its name in the name field, Enter or a double click
// on it opens it). Call once the dialog's mode and options are set.
void ListSkippedNames(QFileDialog& dialog);

// The bytes of the file last picked from dialog's list among those added, when path (as
// the dialog answers it) still names it; empty otherwise. Two such files of one folder may
// show under one name: this tells which one was picked.
std::string PickedSkippedName(const QFileDialog& dialog, const QString& path);

}  // namespace orvane::platform
