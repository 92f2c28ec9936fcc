// FileReplacement's commit where nothing is open: never opened, or
// committed already. It fails with EBADF and touches no other stream (a
// flush of every stream, which fflush(nullptr) is, would write another
// file's buffered bytes).
#include "sine_table/file_replacement.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FileReplacementCommit, NothingOpenFailsAlone)
{
    char name[] = "/tmp/file_replacement_test.XXXXXX";
    const int descriptor = mkstemp(name);
    ASSERT_GE(descriptor, 0);
    std::FILE* other = fdopen(descriptor, "w");
    ASSERT_NE(other, nullptr);
    static char buffer[BUFSIZ];
    ASSERT_EQ(setvbuf(other, buffer, _IOFBF, sizeof buffer), 0);
    ASSERT_GE(std::fputs("buffered", other), 0);

    const std::string target = std::string(name) + ".target";
    sine_table::FileReplacement never_opened;
    errno = 0;
    EXPECT_FALSE(never_opened.commit());
    EXPECT_EQ(errno, EBADF);

    sine_table::FileReplacement committed;
    ASSERT_TRUE(committed.open(target.c_str()));
    ASSERT_GE(std::fputs("new", committed.stream()), 0);
    ASSERT_TRUE(committed.commit());
    errno = 0;
    EXPECT_FALSE(committed.commit());
    EXPECT_EQ(errno, EBADF);

    struct stat status {};
    ASSERT_EQ(stat(name, &status), 0);
    EXPECT_EQ(status.st_size, 0) << "another stream was flushed";
    (void)std::fclose(other);
    (void)unlink(name);
    (void)unlink(target.c_str());
}

} // namespace
