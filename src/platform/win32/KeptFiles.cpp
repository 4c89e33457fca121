/*
 * Moves entries of a folder out of the way by renaming them into a holding folder, and later
 * renames them back or deletes them. Entries are picked by comparing a source tree with the kept
 * folder, or named one by one, and both ways end in keep(), which appends a record to one list.
 * restoreAll() and discardAll() go through that list and return their failures instead of
 * throwing, while the steps that keep entries throw at the first failure. What is still kept when
 * the object dies without either call is put back.
 */
#include "platform/KeptFiles.h"

#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/Failure.h"
#include "platform/NativePath.h"

namespace nerika {

namespace {

namespace fs = std::filesystem;

constexpr Failure::Operation KeepOperation = Failure::Operation::KeepAside;

// Native strings are taken as UTF-8. Going through u8string says so to the library, which on
// Windows would read plain char text in the active code page.
fs::path toPath(const std::string& native)
{
    return fs::path(std::u8string(native.begin(), native.end()));
}

std::string toNative(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Looks at the entry itself, not at a link's target, so a link to a folder is not a real folder.
// An entry that cannot be examined counts as none either.
bool isRealFolder(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::is_directory(status) && !fs::is_symlink(status);
}

} // namespace

// The Windows form works on whole paths through the standard library: links
// (reparse points) are never gone into, and kept entries are renamed into a
// hidden holding folder inside the kept folder.
class KeptFiles::Impl {
public:
    // No holding folder is made here: the first keep() makes it, so an object that keeps nothing
    // leaves no trace.
    explicit Impl(const std::string& folder)
        : m_root(toPath(folder))
    {
        if (!isRealFolder(m_root))
            throw Failure(folder, KeepOperation, Failure::Reason::NotFolder);
    }

    void keepWhatACopyReplaces(const std::string& source, NativeFileSystem::CopyScope scope)
    {
        walk(toPath(source), fs::path(), scope == NativeFileSystem::CopyScope::WholeContent);
    }

    void moveAside(const std::string& relativePath) { keep(toPath(relativePath)); }

    std::size_t size() const noexcept { return m_keptNow; }

    std::vector<Failure> restoreAll(const std::function<void()>& entryDone)
    {
        // Set before the work starts, so the destructor does not try again what fails here.
        settled = true;
        std::vector<Failure> problems;
        for (Kept& kept : m_kept) {
            if (!kept.kept)
                continue;
            if (entryDone)
                entryDone();
            std::error_code error;
            // The rename replaces a file that has meanwhile taken the original place, such as the
            // copy's new one.
            fs::rename(kept.held, m_root / kept.relative, error);
            if (error) {
                problems.push_back(Failure(toNative(m_root / kept.relative), Failure::Operation::PutBack, error.value(),
                                           error.message())
                                       .withKeptAt(toNative(kept.held)));
                // The record stays marked as kept and still counts in size(), so a later call can
                // try it again.
                continue;
            }
            kept.kept = false;
            --m_keptNow;
        }
        // A holding folder that still has entries in it could not be removed, and those entries
        // need it.
        if (m_keptNow == 0)
            removeHolder(problems, Failure::Operation::PutBack);
        return problems;
    }

    std::vector<Failure> discardAll(const std::function<void()>& entryDone)
    {
        settled = true;
        std::vector<Failure> problems;
        for (Kept& kept : m_kept) {
            if (!kept.kept)
                continue;
            if (entryDone)
                entryDone();
            std::error_code error;
            // A read-only file cannot be deleted on Windows, so write permission is added first.
            // The result of that step is overwritten by the removal, which alone decides whether
            // the entry failed.
            fs::permissions(kept.held, fs::perms::owner_write, fs::perm_options::add, error);
            fs::remove(kept.held, error);
            if (error) {
                problems.push_back(Failure(toNative(m_root / kept.relative), Failure::Operation::RemoveKept, error.value(),
                                           error.message())
                                       .withKeptAt(toNative(kept.held)));
                continue;
            }
            kept.kept = false;
            --m_keptNow;
        }
        removeHolder(problems, Failure::Operation::RemoveKept);
        return problems;
    }

    bool settled = false;

private:
    // One entry set aside: its place below the root, its full path in the holding folder, and
    // whether it is still there. Records are never taken off the list; `kept` turns false instead.
    struct Kept {
        fs::path relative;
        fs::path held;
        bool kept;
    };

    // Descends the source and the kept folder in step, keeping what exists on both sides. An error
    // of the iteration ends the loop and is thrown after it; entries kept before that stay on the
    // list.
    void walk(const fs::path& source, const fs::path& relative, bool filesToo)
    {
        std::error_code error;
        for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
            const fs::path name = it->path().filename();
            const fs::path destination = m_root / relative / name;
            const fs::file_status there = fs::symlink_status(destination, error);
            // A name missing from the kept folder may come back as an error or as a not-found
            // status, and both just lead to the next entry.
            if (error) {
                error.clear();
                continue;
            }
            if (!fs::exists(there))
                continue;
            const fs::file_status status = it->symlink_status(error);
            if (error)
                break;
            // Files are skipped only at the top level when the scope is not the whole content:
            // below it, the walk always passes true. A folder with no real folder opposite it is
            // not entered.
            if (fs::is_directory(status) && !fs::is_symlink(status)) {
                if (isRealFolder(destination))
                    walk(it->path(), relative / name, true);
            } else if (filesToo && (fs::is_regular_file(status) || fs::is_symlink(status))
                       && !isRealFolder(destination)) {
                keep(relative / name);
            }
        }
        if (error)
            throw Failure(toNative(source), KeepOperation, error.value(), error.message());
    }

    void keep(const fs::path& relative)
    {
        const fs::path original = m_root / relative;
        if (isRealFolder(original))
            throw Failure(toNative(original), KeepOperation, Failure::Reason::Folder);
        if (m_holder.empty()) {
            std::mt19937_64 random{std::random_device{}()};
            for (int attempt = 0; attempt < 100 && m_holder.empty(); ++attempt) {
                const fs::path candidate = m_root / (".nerika-kept-" + std::to_string(random()));
                std::error_code error;
                // False for a folder that already exists, so one made by somebody else is not
                // taken over and another random name is tried.
                if (fs::create_directory(candidate, error))
                    m_holder = candidate;
            }
            if (m_holder.empty())
                throw Failure(toNative(m_root), KeepOperation, Failure::Reason::NoHoldingFolder);
        }
        // The number is the list's length, so the third entry is held as "2". As the list never
        // shrinks, no number comes twice, even after entries were restored.
        const fs::path held = m_holder / std::to_string(m_kept.size());
        std::error_code error;
        fs::rename(original, held, error);
        if (error)
            throw Failure(toNative(original), KeepOperation, error.value(), error.message());
        m_kept.push_back({relative, held, true});
        ++m_keptNow;
    }

    void removeHolder(std::vector<Failure>& problems, Failure::Operation operation)
    {
        if (m_holder.empty())
            return;
        std::error_code error;
        fs::remove(m_holder, error);
        if (error)
            problems.push_back(
                Failure(toNative(m_holder), operation, error.value(), error.message()).withKeptAt(toNative(m_holder)));
        // Forgotten even when the removal failed, so a later keep() makes a new holding folder.
        m_holder.clear();
    }

    fs::path m_root;
    fs::path m_holder;
    std::vector<Kept> m_kept;
    // The number of records in m_kept whose `kept` is true; each change of that mark must adjust
    // it.
    std::size_t m_keptNow = 0;
};

KeptFiles::KeptFiles(const std::string& folder)
    : m_impl(std::make_unique<Impl>(folder))
{
}

// Failures of this last restore are dropped, as a destructor has nobody to return them to.
KeptFiles::~KeptFiles()
{
    if (m_impl && !m_impl->settled && m_impl->size() > 0)
        m_impl->restoreAll({});
}

void KeptFiles::keepWhatACopyReplaces(const std::string& source, NativeFileSystem::CopyScope scope)
{
    m_impl->keepWhatACopyReplaces(source, scope);
}

void KeptFiles::moveAside(const std::string& relativePath)
{
    m_impl->moveAside(relativePath);
}

std::size_t KeptFiles::size() const noexcept
{
    return m_impl->size();
}

std::vector<Failure> KeptFiles::restoreAll(const std::function<void()>& entryDone)
{
    return m_impl->restoreAll(entryDone);
}

std::vector<Failure> KeptFiles::discardAll(const std::function<void()>& entryDone)
{
    return m_impl->discardAll(entryDone);
}

std::size_t KeptFiles::putBackLeftBehind(const std::string&, std::vector<Failure>&)
{
    // No manifest is written on Windows yet: what a killed run kept stays in its holding folder.
    return 0;
}

} // namespace nerika
