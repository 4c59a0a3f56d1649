// A fresh directory under the system temp folder, removed with its contents
// when the object goes away; files are written into it by name.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(std::string_view name) const { return path_ / name; }
    void write(std::string_view name, std::string_view bytes) const;
    void write(std::string_view name, const std::vector<unsigned char>& bytes) const;
    std::string read(std::string_view name) const;

private:
    std::filesystem::path path_;
};

// The whole file at path (empty when it cannot be read).
std::string readFile(const std::filesystem::path& path);

// Changes the working directory for the scope (the demo reads its cwd).
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& dir);
    ~ScopedCwd();

private:
    std::filesystem::path previous_;
};

}  // namespace testing_support
