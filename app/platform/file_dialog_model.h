#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace pelko::platform {

// One entry of a folder as the file system names it: `native` holds the name's bytes, which need
// not be valid UTF-8; `name` is how it reads.
struct FolderEntry
{
    QByteArray native;
    QString name;
    bool folder = false;
    bool link = false;
    qint64 size = 0;
    QDateTime modified;
};

// A folder's entries, listed on a worker thread: folders first, then files matching `patterns`
// (none: every file), by name regardless of case; names starting with a dot only when `hidden`.
// `readable` is false when the folder could not be opened.
struct FolderListing
{
    QVector<FolderEntry> entries;
    bool readable = true;
};
FolderListing listFolder(const QByteArray &folder, const QStringList &patterns, bool hidden);

// The rows of the dialog's list: name, folder, detail (size and date, or "Folder").
class FolderEntriesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, FolderRole, DetailRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const QVector<FolderEntry> &entries() const { return m_entries; }
    void reset(QVector<FolderEntry> entries);

private:
    QVector<FolderEntry> m_entries;
};

// The application's own file dialog, for opening or saving one file: what it shows (a folder's
// folders and files, the name filters, the name typed) and what its controls do. The view
// (FileDialogPanel.qml) only draws it; finished() tells that the user chose a file or left.
// Folders are listed on a worker; only the latest listing is applied, so a large folder never
// holds the window.
class FileDialogModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool saving READ saving CONSTANT)
    Q_PROPERTY(QString acceptText READ acceptText CONSTANT)
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QAbstractItemModel *entries READ entryModel CONSTANT)
    Q_PROPERTY(QStringList filterLabels READ filterLabels CONSTANT)
    Q_PROPERTY(int filterIndex READ filterIndex WRITE setFilterIndex NOTIFY filterIndexChanged)
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY showHiddenChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    struct Options
    {
        bool save = false;
        QString title;
        QString folder;          // where the dialog starts
        QString fileName;        // the name offered (saving)
        QStringList nameFilters; // "JSON (*.json)"; none lists every file
        // Saving: an entry in `folder` (by its bytes) that is in the way of the name chosen
        // elsewhere; the dialog opens asking whether to replace it.
        QByteArray replacing;
    };

    explicit FileDialogModel(Options options, QObject *parent = nullptr);

    QString title() const { return m_options.title; }
    bool saving() const { return m_options.save; }
    QString acceptText() const;
    QString folder() const;
    QByteArray nativeFolder() const { return m_folder; }
    bool canGoUp() const;
    bool loading() const { return m_loading; }
    FolderEntriesModel *entryModel() { return &m_entries; }
    const QVector<FolderEntry> &entries() const { return m_entries.entries(); }
    QStringList filterLabels() const;
    int filterIndex() const { return m_filterIndex; }
    void setFilterIndex(int index);
    bool showHidden() const { return m_showHidden; }
    void setShowHidden(bool show);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    QString message() const { return m_message; }

    // A folder opens; a file's name goes to the name field.
    Q_INVOKABLE void choose(int index);
    // Enter on a row (or a double click): a folder opens; a file is chosen and the dialog's button
    // pressed.
    Q_INVOKABLE void activate(int index);
    Q_INVOKABLE void goUp();
    Q_INVOKABLE void goHome();
    // Makes a folder of that name in the folder shown and opens it; false (with the message) when
    // it cannot be made.
    Q_INVOKABLE bool makeFolder(const QString &name);
    // The dialog's own button (and Enter in the name field): a folder typed opens, a file that
    // can be used ends the dialog with its path, anything else says what is wrong and stays.
    Q_INVOKABLE void accept();
    // Nothing chosen; ignored once the dialog has ended.
    Q_INVOKABLE void cancel();

    bool isFinished() const { return m_finished; }
    // The chosen file's absolute path as the file system names it; none when the dialog was left.
    std::optional<QByteArray> nativeResult() const { return m_result; }
    // The same, as it reads.
    std::optional<QString> result() const;

    // Documents when that folder exists, else the home folder.
    static QString startFolder();

signals:
    void folderChanged();
    void loadingChanged();
    void filterIndexChanged();
    void showHiddenChanged();
    void fileNameChanged();
    void messageChanged();
    void finished();
    // The latest listing was applied.
    void listed();

private:
    void setFolder(const QByteArray &folder);
    void relist();
    void setMessage(const QString &message);
    void askToReplace(const QByteArray &path);
    void finish(std::optional<QByteArray> path);
    QStringList patterns() const;
    QByteArray resolve(const QString &typed) const;

    Options m_options;
    QByteArray m_folder;
    FolderEntriesModel m_entries;
    quint64 m_listing = 0; // the number of the latest listing asked for
    bool m_loading = false;
    int m_filterIndex = 0;
    bool m_showHidden = false;
    QString m_fileName;
    QByteArray m_chosen; // the path of the row whose name is in the field, by its bytes
    QString m_message;
    QByteArray m_replaceConfirmed; // the existing entry a second press replaces
    bool m_finished = false;
    std::optional<QByteArray> m_result;
};

} // namespace pelko::platform
