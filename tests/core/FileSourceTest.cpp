/*
 * Checks what FileSource::Open makes of a path: a source that reads the named file, or an
 * EInOutError with the code and name to show. The tests put real files, a FIFO and a socket into a
 * TempDir, and OpenErrorCode boils each attempt down to one number for the tables. IoCodeFromErrno
 * is also checked directly, for errors that are hard to bring about on a real disk.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "EInOutError.h"
#include "FileSource.h"
#include "TempDir.h"

namespace {

// Gives 0 if the path opens, and discards the source. An exception of another type is not caught
// here, so it fails the test that called.
std::int32_t OpenErrorCode(const std::string& path)
{
    try {
        FileSource::Open(path);
    } catch (const EInOutError& error) {
        return error.code();
    }
    return 0;
}

TEST(FileSource, OpenFailuresByKindOfPath)
{
    TempDir dir;
    const std::string file = dir.Write("export.txt", "Date: x\r\n");
    const std::string fifo = (dir.path() / "fifo").string();
    // A plain blocking open of a FIFO for reading waits until a writer comes, so a wrong way of
    // opening would show here as a hang rather than a wrong code.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const std::string socketPath = (dir.path() / "socket").string();
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy() adds no terminating null; the zeroed address and the byte held back supply it.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // A missing file and a missing folder both fail with ENOENT, yet they need different codes, so
    // the error number alone cannot decide: the path has to be looked at too. The name of 300
    // bytes is over the 255 that Linux file systems usually allow for one name.
    const struct {
        const char* what;
        std::string path;
        std::int32_t code;
    } cases[] = {
        {"a regular file", file, 0},
        {"a missing file", (dir.path() / "missing.txt").string(), IoCode::FileNotFound},
        {"a missing folder", (dir.path() / "no-such-folder" / "x.txt").string(), IoCode::InvalidFilename},
        {"a file used as a folder", file + "/x.txt", IoCode::InvalidFilename},
        {"a directory", dir.path().string(), IoCode::AccessDenied},
        {"a FIFO without a writer", fifo, IoCode::AccessDenied},
        {"a socket", socketPath, IoCode::AccessDenied},
        {"a device that never ends", "/dev/zero", IoCode::AccessDenied},
        {"a name too long for the system", (dir.path() / std::string(300, 'n')).string(), IoCode::InvalidFilename},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenErrorCode(c.path), c.code) << c.what;
    ::close(sock);
}

TEST(FileSource, ErrorsNameTheFileAsItWasNamed)
{
    TempDir dir;
    const std::string missing = (dir.path() / "b.txt").string();
    try {
        FileSource::Open(missing);
        ADD_FAILURE() << "opened a missing file";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.file(), missing);
        EXPECT_EQ(std::string(error.what()), missing + ": File not found");
    }
    // An empty path names nothing to show.
    try {
        FileSource::Open("");
        ADD_FAILURE() << "opened an empty path";
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }
}

TEST(FileSource, LongPathOpensTheFileNamedInFull)
{
    // Cut at 259 bytes this path would name "decoy.txt" instead.
    TempDir dir;
    std::filesystem::path folder = dir.path();
    // The length comes from nested folders of 40 bytes each, since a single name may not be that
    // long. From a shorter start the loop ends at 200 to 240 bytes, which leaves at least 18 of
    // the 259 for the file's own name.
    while (folder.string().size() < 200)
        folder /= std::string(40, 'f');
    std::filesystem::create_directories(folder);
    const std::string prefix = (folder / "").string();
    const std::string longName = std::string(259 - prefix.size(), 'd') + std::string(40, 'e') + ".txt";
    // The decoy's name is the run of d's alone, so its path is exactly 259 bytes long, while the
    // real path goes on for another 44. The two contents differ in length and text, so the read
    // below tells which file was opened.
    std::filesystem::path decoy = folder / longName.substr(0, 259 - prefix.size());
    std::ofstream(decoy, std::ios::binary) << "decoy";
    const std::string real = (folder / longName).string();
    std::ofstream(real, std::ios::binary) << "real";
    ASSERT_GT(real.size(), 300u);

    char buffer[8] = {};
    EXPECT_EQ(FileSource::Open(real)->Read(buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "real");
}

TEST(FileSource, ErrnoMapping)
{
    // ENOENT is not in this table, as its code depends on the path; OpenFailuresByKindOfPath shows
    // both outcomes.
    const struct {
        int error;
        std::int32_t code;
    } cases[] = {
        {EACCES, IoCode::AccessDenied},    {EPERM, IoCode::AccessDenied},       {EISDIR, IoCode::AccessDenied},
        {EMFILE, IoCode::TooManyOpenFiles}, {ENFILE, IoCode::TooManyOpenFiles}, {ENOTDIR, IoCode::InvalidFilename},
        {ENAMETOOLONG, IoCode::InvalidFilename}, {EBADF, IoCode::InvalidHandle},
        {EIO, IoCode::DeviceIoError},      {ENOSPC, IoCode::GeneralFailure},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IoCodeFromErrno(c.error, "/tmp/x"), c.code) << "errno " << c.error;
    // A failing disk must never read as a refusal.
    EXPECT_STRNE(EInOutError(IoCodeFromErrno(EIO, {})).what(), "File access denied");
}

TEST(FileSource, UnreadableFileIsAccessDenied)
{
    // Root reads anything, so only an unprivileged run can show the refusal.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root; the unprivileged CLI test covers this";
    TempDir dir;
    const std::string file = dir.Write("secret.txt", "Date: x\r\n");
    ::chmod(file.c_str(), 0);
    EXPECT_EQ(OpenErrorCode(file), IoCode::AccessDenied);
}

}  // namespace
