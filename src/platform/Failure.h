#pragma once

#include <exception>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>

namespace nerika {

// Why something failed, from the system call up to the user: the path, the
// operation and the system's error (or this program's own reason), in that
// order everywhere. The operation and the reason are kinds, so that each
// front end words them in its own language (words()); text() is the English
// wording, "path: operation: reason", each empty part left out.
//
// Every layer throws this one type, hands it up and keeps it; a default
// Failure is none (empty()).
class Failure : public std::exception {
public:
    // What was being done.
    enum class Operation : unsigned char {
        None,
        Status,
        GetFile,
        GetFolder,
        CopyFolder,
        DeleteFolder,
        ReadAttributes,
        ChangeAttributes,
        RestoreState,
        List,
        Create,
        Read,
        Copy,
        CopyInto,
        PutCopyOnDisk,
        Remove,
        KeepAside,
        PutBack,
        PutBackKept,
        RemoveKept,
        NameCopy,
        Interrupt,
        OpenJournal,
        TrustJournal,
        ReadJournal,
        WriteJournal,
        ReadList,
        MakeJournalFolder,
        MarkJournalUndone,
        Write,
        Count
    };

    // Why it failed. System is the system's error (its code in errorCode(),
    // its text, in the locale of the run, in detail()); Described is a text of
    // this program's own that has no kind (in detail()). Others are fixed,
    // some with one blank that detail() fills: WrittenPutBack's and
    // WrittenNotPutBack's blank is the reason of the step that failed, its
    // kind in cause().
    enum class Reason : unsigned char {
        None,
        System,
        Described,
        SymbolicLink,
        Folder,
        NotFolder,
        NotRegularFile,
        ExistsNotFolder,
        RootFolder,
        SameFolder,
        UnreadableRecord,
        InUse,
        NoVolumeWord,
        FolderChanged,
        KeptFolderItself,
        OutOfKeptFolder,
        MovedWhileRead,
        NoHoldingFolder,
        DestinationInsideSource,
        DestinationHoldsSource,
        NoOwnName,
        OutsideFolder,
        WrittenPutBack,
        WrittenNotPutBack,
        NoManifest,
        ForeignManifest,
        KeptFileCount,
        NoHomeFolder,
        JournalNotRegular,
        JournalOfAnotherUser,
        JournalWritableByOthers,
        JournalHardLinks,
        JournalNameEmpty,
        NotAJournal,
        JournalIsLink,
        NoJournalHeader,
        LineCutOff,
        NotAJournalLine,
        PathNotAbsolute,
        PathOutsideRun,
        Signal,
        CannotKeepReadOnly,
        CannotKeepHidden,
        CannotKeepSystem,
        CannotKeepArchive,
        ShownAsFifo,
        ShownAsSocket,
        ShownAsDevice,
        ShownAsSymbolicLink,
        FirstBytesUnread,
        NotKeptReadOnly,
        NotKeptHidden,
        NotKeptSystem,
        NotKeptArchive,
        NotKeptRecord,
        ShownAsOther,
        Count
    };

    // The words of one language: for each kind, its text ("{}" where the
    // detail goes), and how a file left elsewhere is named ("{}" its place).
    struct Words {
        std::string_view (*operation)(Operation);
        std::string_view (*reason)(Reason);
        std::string_view keptAt;
    };
    static const Words EnglishWords;
    static const Words& englishWords() noexcept { return EnglishWords; }
    // The window's words, and nerika-cli's in a Japanese run.
    static const Words JapaneseWords;
    static const Words& japaneseWords() noexcept { return JapaneseWords; }

    Failure() noexcept = default;
    // A failure that the system reported: its code (errno on POSIX,
    // GetLastError() on Windows) and its text for it.
    Failure(std::string path, Operation operation, int errorCode, std::string systemError);
    // A failure of this program's own finding, with the reason's blank (or a
    // Described reason's text) and a system code where one applies.
    Failure(std::string path, Operation operation, Reason reason, std::string detail = {}, int errorCode = 0);
    // A failure whose reason's blank is the reason `cause` (with its own
    // detail), as WrittenPutBack's is.
    Failure(std::string path, Operation operation, Reason reason, Reason cause, std::string detail = {},
            int errorCode = 0);

    const std::string& path() const noexcept { return m_path; }
    Operation operation() const noexcept { return m_operation; }
    Reason reason() const noexcept { return m_reason; }
    // The reason that fills the reason's blank; None where detail() fills it.
    Reason cause() const noexcept { return m_cause; }
    const std::string& detail() const noexcept { return m_detail; }
    // 0 when the failure has no system code.
    int errorCode() const noexcept { return m_errorCode; }
    // Where the file is now when it could not stay at path (a kept file left
    // in its holding folder); empty otherwise.
    const std::string& keptAt() const noexcept { return m_keptAt; }

    // The reason in English: the system's text, or this program's own.
    std::string systemError() const;
    bool empty() const noexcept { return m_path.empty() && m_operation == Operation::None && m_reason == Reason::None; }

    // "path: operation: reason (it is kept at …)" in the given words; where
    // the path is shown already, "operation: reason …"; and the reason alone.
    std::string text(const Words& words) const;
    std::string text() const { return text(englishWords()); }
    std::string textAfterPath(const Words& words) const;
    std::string reasonText(const Words& words) const;
    const char* what() const noexcept override { return m_what.c_str(); }

    Failure withPath(std::string path) const;
    Failure withKeptAt(std::string place) const;

    // The failure that `error` is, or, for any other exception, a Described
    // reason holding its what().
    static Failure of(const std::exception& error);
    // The failure of the change of `file`: the error's own, naming `file`
    // when the error names no path, or when what it names is not there (the
    // file, or a folder above it that vanished during the run: each file of
    // such a folder is named once, by its own path).
    static Failure ofFile(const std::exception& error, const std::string& file);

    friend bool operator==(const Failure& a, const Failure& b) noexcept
    {
        return a.m_path == b.m_path && a.m_operation == b.m_operation && a.m_reason == b.m_reason
            && a.m_cause == b.m_cause && a.m_detail == b.m_detail && a.m_errorCode == b.m_errorCode && a.m_keptAt == b.m_keptAt;
    }

    // Its English text, as text() gives it.
    friend std::ostream& operator<<(std::ostream& out, const Failure& failure);

private:
    void word();
    std::string joined(std::initializer_list<std::string> parts, const Words& words) const;

    std::string m_path;
    Operation m_operation = Operation::None;
    Reason m_reason = Reason::None;
    Reason m_cause = Reason::None;
    std::string m_detail;
    int m_errorCode = 0;
    std::string m_keptAt;
    std::string m_what;
};

} // namespace nerika
