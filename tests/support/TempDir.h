/*
 * Test helpers for files and the environment. TTempDir makes a unique folder under the system
 * temporary directory and removes it with its contents when destroyed; WriteFile and ReadFile move
 * whole files as bytes. TScopedEnv sets a variable and, when destroyed, restores the earlier value
 * or removes it if there was none. Neither class can be copied, so each cleanup runs once.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace tarnwick::test {

// A fresh folder for one test, removed with everything in it afterwards.
class TTempDir {
public:
    TTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a writable
        // string and m_Path is assigned only afterwards.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        m_Path = pattern;
    }
    ~TTempDir()
    {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

inline void WriteFile(const std::string& path, const std::string& content)
{
    // The temporary stream is flushed and closed at the end of the statement; a file that cannot
    // be opened is left unwritten without notice.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets an environment variable for the life of the object.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : m_Name(name)
    {
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) {
            m_Had = true;
            m_Old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~TScopedEnv()
    {
        // An earlier value is restored even when it was empty; two scopes on one name must end in
        // reverse order to restore correctly.
        if (m_Had)
            ::setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            ::unsetenv(m_Name.c_str());
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string m_Name, m_Old;
    bool m_Had = false;
};

} // namespace tarnwick::test
