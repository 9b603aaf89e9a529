#include "platform/dialogs/SkippedNamesModel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvane::platform {
namespace {

struct SkippedFile {
  QString shown;     // as Qt shows the name
  QByteArray bytes;  // the name
};

// The regular files of folder that Qt's listing skips, that the filters let through; in
// the order of their names as shown.
std::vector<SkippedFile> SkippedFiles(const QString& folder, QDir::Filters filters, const QStringList& nameFilters) {
  std::vector<SkippedFile> found;
  if (folder.isEmpty() || !(filters & QDir::Files)) return found;
  const QByteArray folderBytes = QFile::encodeName(folder);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folderBytes.constData()), ::closedir);
  if (!dir) return found;
  std::vector<QRegularExpression> patterns;
  for (const QString& pattern : nameFilters) patterns.push_back(QRegularExpression::fromWildcard(pattern));
  while (const dirent* entry = ::readdir(dir.get())) {
    const QByteArray bytes(entry->d_name);
    const QString shown = QFile::decodeName(bytes);
    // A name that comes back whole from its string is one Qt lists itself.
    if (QFile::encodeName(shown) == bytes) continue;
    if (bytes.startsWith('.') && !(filters & QDir::Hidden)) continue;
    struct stat info {};
    const QByteArray path = folderBytes + (folderBytes.endsWith('/') ? "" : "/") + bytes;
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    bool matches = patterns.empty();
    for (const QRegularExpression& pattern : patterns) matches = matches || pattern.match(shown).hasMatch();
    if (matches) found.push_back({shown, path});
  }
  std::sort(found.begin(), found.end(), [](const SkippedFile& a, const SkippedFile& b) {
    const int order = a.shown.compare(b.shown, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a.bytes < b.bytes;
  });
  return found;
}

// Lets a file the dialog's own code cannot look at be chosen from its views as any other.
class SkippedNamePicker : public QObject {
 public:
  SkippedNamePicker(QFileDialog& dialog, SkippedNamesModel& model, QLineEdit& edit)
      : QObject(&dialog), dialog_(dialog), model_(model), edit_(edit) {}

  // Puts the name of a chosen added file in the name field, as the dialog does for its own.
  void ShowChosen(QAbstractItemView& view) {
    if (edit_.hasFocus()) return;  // the user is typing there
    for (const QModelIndex& row : view.selectionModel()->selectedRows())
      if (model_.IsSkippedName(row)) {
        Pick(row);
        break;
      }
    EnableForSkippedName();
  }

  // The bytes of the added file last picked when path is the name it shows under, else
  // nothing: two names may show alike.
  std::string PickedBytes(const QString& path) const {
    if (pickedShown_.isEmpty() || QFileInfo(path).absoluteFilePath() != pickedShown_) return {};
    return pickedBytes_;
  }

  // The dialog turns its Open button off for a name it cannot find itself: it comes on
  // again when the name field names an added file of the folder shown.
  void EnableForSkippedName() {
    const QString typed = edit_.text();
    const QString folder = dialog_.directory().absolutePath();
    const QFileInfo info(typed.startsWith(u'/') ? typed : folder + u'/' + typed);
    if (info.absolutePath() != folder || !model_.Names().contains(info.fileName())) return;
    auto* buttons = dialog_.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr) open->setEnabled(true);
  }

 protected:
  // Enter or a double click on an added file opens it: the dialog's own handling would take
  // it for a folder it cannot find.
  bool eventFilter(QObject* watched, QEvent* event) override {
    QAbstractItemView* view = ViewOf(watched);
    if (!view) return false;
    QModelIndex chosen;
    if (event->type() == QEvent::KeyPress && watched == view) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) chosen = view->currentIndex();
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == view->viewport()) {
      chosen = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    if (!model_.IsSkippedName(chosen)) return false;
    Pick(chosen.sibling(chosen.row(), 0));
    static_cast<QDialog&>(dialog_).accept();  // public in QDialog, virtual
    return true;
  }

 private:
  void Pick(const QModelIndex& row) {
    pickedShown_ = QFileInfo(row.data(QFileSystemModel::FilePathRole).toString()).absoluteFilePath();
    pickedBytes_ = model_.PathBytes(row);
    edit_.setText(row.data().toString());
  }

  static QAbstractItemView* ViewOf(QObject* watched) {
    if (auto* view = qobject_cast<QAbstractItemView*>(watched)) return view;
    return watched ? qobject_cast<QAbstractItemView*>(watched->parent()) : nullptr;
  }

  QFileDialog& dialog_;
  SkippedNamesModel& model_;
  QLineEdit& edit_;
  QString pickedShown_;
  std::string pickedBytes_;
};

const QString kPickerName = QStringLiteral("skippedNamePicker");

}  // namespace

void SkippedNamesModel::setSourceModel(QAbstractItemModel* source) {
  if (sourceModel()) disconnect(sourceModel(), nullptr, this, nullptr);
  names_.clear();
  paths_.clear();
  root_ = QPersistentModelIndex();
  QIdentityProxyModel::setSourceModel(source);
  if (!source) return;
  if (auto* files = qobject_cast<QFileSystemModel*>(source))
    connect(files, &QFileSystemModel::rootPathChanged, this, &SkippedNamesModel::Refresh);
  connect(source, &QAbstractItemModel::modelReset, this, &SkippedNamesModel::Refresh, Qt::QueuedConnection);
  // The base model would lose an added row that is chosen (or current) whenever the source
  // sorts its rows, since it has no source row: the layout changes are followed here.
  disconnect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, nullptr);
  disconnect(source, &QAbstractItemModel::layoutChanged, this, nullptr);
  connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &SkippedNamesModel::SourceLayoutToChange);
  connect(source, &QAbstractItemModel::layoutChanged, this, &SkippedNamesModel::SourceLayoutChanged);
  Refresh();
}

void SkippedNamesModel::SourceLayoutToChange(const QList<QPersistentModelIndex>& parents,
                                             QAbstractItemModel::LayoutChangeHint hint) {
  QList<QPersistentModelIndex> ownParents;
  for (const QPersistentModelIndex& parent : parents) ownParents << mapFromSource(parent);
  emit layoutAboutToBeChanged(ownParents, hint);
  held_.clear();
  for (const QModelIndex& index : persistentIndexList()) {
    Held held {index, {}, -1};
    if (IsSkippedName(index))
      held.skipped = index.row() - SourceRows();
    else
      held.source = mapToSource(index);
    held_.push_back(held);
  }
}

void SkippedNamesModel::SourceLayoutChanged(const QList<QPersistentModelIndex>& parents,
                                            QAbstractItemModel::LayoutChangeHint hint) {
  QModelIndexList from, to;
  for (const Held& held : held_) {
    from << held.index;
    const QModelIndex folder = mapFromSource(root_);
    to << (held.skipped >= 0 ? index(SourceRows() + held.skipped, held.index.column(), folder)
                             : mapFromSource(held.source));
  }
  held_.clear();
  changePersistentIndexList(from, to);
  QList<QPersistentModelIndex> ownParents;
  for (const QPersistentModelIndex& parent : parents) ownParents << mapFromSource(parent);
  emit layoutChanged(ownParents, hint);
}

int SkippedNamesModel::SourceRows() const {
  return root_.isValid() ? sourceModel()->rowCount(root_) : 0;
}

void SkippedNamesModel::Refresh() {
  auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
  if (!files) return;
  if (!names_.isEmpty()) {
    const int first = SourceRows();
    beginRemoveRows(mapFromSource(root_), first, first + static_cast<int>(names_.size()) - 1);
    names_.clear();
    paths_.clear();
    endRemoveRows();
  }
  folder_ = files->rootPath();
  root_ = folder_.isEmpty() ? QModelIndex() : files->index(folder_);
  if (!root_.isValid()) return;
  const std::vector<SkippedFile> found = SkippedFiles(folder_, files->filter(), files->nameFilters());
  if (found.empty()) return;
  const int first = SourceRows();
  beginInsertRows(mapFromSource(root_), first, first + static_cast<int>(found.size()) - 1);
  for (const SkippedFile& file : found) {
    names_ << file.shown;
    paths_.push_back(file.bytes.toStdString());
  }
  endInsertRows();
}

bool SkippedNamesModel::IsSkippedName(const QModelIndex& index) const {
  return index.isValid() && index.model() == this && index.internalPointer() == this;
}

std::string SkippedNamesModel::PathBytes(const QModelIndex& index) const {
  return IsSkippedName(index) ? paths_.at(index.row() - SourceRows()) : std::string();
}

bool SkippedNamesModel::IsListedFolder(const QModelIndex& parent) const {
  return root_.isValid() && parent.isValid() && !IsSkippedName(parent) && mapToSource(parent) == root_;
}

QModelIndex SkippedNamesModel::index(int row, int column, const QModelIndex& parent) const {
  if (IsSkippedName(parent)) return {};
  if (IsListedFolder(parent)) {
    const int first = SourceRows();
    if (row >= first) {
      if (row >= first + names_.size() || column < 0 || column >= columnCount(parent)) return {};
      return createIndex(row, column, const_cast<SkippedNamesModel*>(this));
    }
  }
  return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex SkippedNamesModel::parent(const QModelIndex& child) const {
  if (IsSkippedName(child)) return mapFromSource(root_);
  return QIdentityProxyModel::parent(child);
}

QModelIndex SkippedNamesModel::sibling(int row, int column, const QModelIndex& index) const {
  if (IsSkippedName(index) || (IsListedFolder(index.parent()) && row >= SourceRows()))
    return this->index(row, column, index.parent());
  return QIdentityProxyModel::sibling(row, column, index);
}

int SkippedNamesModel::rowCount(const QModelIndex& parent) const {
  if (IsSkippedName(parent)) return 0;
  return QIdentityProxyModel::rowCount(parent) + (IsListedFolder(parent) ? static_cast<int>(names_.size()) : 0);
}

bool SkippedNamesModel::hasChildren(const QModelIndex& parent) const {
  if (IsSkippedName(parent)) return false;
  return QIdentityProxyModel::hasChildren(parent) || (IsListedFolder(parent) && !names_.isEmpty());
}

QVariant SkippedNamesModel::data(const QModelIndex& index, int role) const {
  if (!IsSkippedName(index)) return QIdentityProxyModel::data(index, role);
  const QString& name = names_.at(index.row() - SourceRows());
  if (index.column() != 0) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case QFileSystemModel::FileNameRole: return name;
    case QFileSystemModel::FilePathRole: return folder_.endsWith(u'/') ? folder_ + name : folder_ + u'/' + name;
    case Qt::DecorationRole: return QFileIconProvider().icon(QAbstractFileIconProvider::File);
    default: return {};
  }
}

Qt::ItemFlags SkippedNamesModel::flags(const QModelIndex& index) const {
  if (IsSkippedName(index)) return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  return QIdentityProxyModel::flags(index);
}

QModelIndex SkippedNamesModel::mapToSource(const QModelIndex& proxyIndex) const {
  // The added files have no place in the source model.
  if (IsSkippedName(proxyIndex)) return {};
  return QIdentityProxyModel::mapToSource(proxyIndex);
}

QItemSelection SkippedNamesModel::mapSelectionToSource(const QItemSelection& selection) const {
  QItemSelection own;
  for (const QItemSelectionRange& range : selection) {
    if (!IsListedFolder(range.parent())) {
      own.append(range);
      continue;
    }
    const int last = std::min(range.bottom(), SourceRows() - 1);
    if (range.top() <= last)
      own.append(QItemSelectionRange(index(range.top(), range.left(), range.parent()),
                                     index(last, range.right(), range.parent())));
  }
  return QIdentityProxyModel::mapSelectionToSource(own);
}

QModelIndexList SkippedNamesModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                         Qt::MatchFlags flags) const {
  return QAbstractItemModel::match(start, role, value, hits, flags);
}

void ListSkippedNames(QFileDialog& dialog) {
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!edit || dialog.testOption(QFileDialog::ShowDirsOnly)) return;
  auto* model = new SkippedNamesModel(&dialog);
  dialog.setProxyModel(model);
  auto* picker = new SkippedNamePicker(dialog, *model, *edit);
  picker->setObjectName(kPickerName);
  // The dialog has set its name filters on the source model by the time this runs.
  if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
    QObject::connect(types, &QComboBox::currentIndexChanged, model, &SkippedNamesModel::Refresh,
                     Qt::QueuedConnection);
  QObject::connect(edit, &QLineEdit::textChanged, picker, [picker] { picker->EnableForSkippedName(); });
  for (const char* name : {"listView", "treeView"}) {
    auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name));
    if (!view) continue;
    view->installEventFilter(picker);
    view->viewport()->installEventFilter(picker);
    // Connected after the dialog's own handlers, which leave the name field alone for a row
    // they cannot look at and turn its button off for it (the current row moves after the
    // selection).
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, picker,
                     [picker, view] { picker->ShowChosen(*view); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, picker,
                     [picker] { picker->EnableForSkippedName(); });
  }
}

std::string PickedSkippedName(const QFileDialog& dialog, const QString& path) {
  const auto* picker = static_cast<const SkippedNamePicker*>(dialog.findChild<QObject*>(kPickerName));
  return picker ? picker->PickedBytes(path) : std::string();
}

}  // namespace orvane::platform
