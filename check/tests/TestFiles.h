#pragma once

// A scratch folder for a test, removed with it, and small helpers to write
// catalogue files into it.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

class TTempDir
{
public:
    TTempDir()
    {
        std::random_device random;
        FPath = std::filesystem::temp_directory_path()
            / ("polyvet-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(FPath);
    }
    ~TTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

    // Writes bytes to a file in the folder and returns its path.
    std::string Write(const std::string& name, std::string_view bytes) const
    {
        const auto path = FPath / name;
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

private:
    std::filesystem::path FPath;
};
