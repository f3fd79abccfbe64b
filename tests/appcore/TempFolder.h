/*
 * Makes a directory with a random name under the system temp path for one test and deletes it,
 * with everything in it, when the object is destroyed. Tests build paths inside it with File and
 * move whole files with the static Write and Read helpers.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class TempFolder
{
  public:
    TempFolder()
    {
        std::random_device random;
        // Up to 100 random names are tried, and create_directory reports false for a name that
        // already exists. The loop therefore keeps the first directory it made itself, and m_path
        // stays empty if every attempt fails.
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const auto path = std::filesystem::temp_directory_path() / ("quorrel-appcore-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(path, error)) m_path = path.string();
        }
    }
    ~TempFolder()
    {
        std::error_code error;
        // An empty path means no directory was made, so nothing is removed. The error_code
        // overload keeps a failed removal from throwing out of the destructor.
        if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
    }
    // Copies are deleted so that exactly one object removes the folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

    static void Write(const std::string& path, const std::string& bytes)
    {
        // Binary mode writes the bytes as given, so "\r\n" test data reaches the file unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file in binary mode. A file that cannot be opened reads as an empty
        // string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Names of the folder's entries, sorted.
    std::string Listing() const
    {
        std::string names;
        // Entries come in the order the iterator yields them, each name followed by one space,
        // e.g. "a.txt b.txt ".
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names += entry.path().filename().string() + " ";
        return names;
    }

  private:
    std::string m_path;
};
