#pragma once

#include <stdexcept>
#include <string>

namespace files
{

// The failures of reading and writing files. Each kind is its own class so that callers and tests can
// tell them apart; what() is the message text the user sees, exactly. Code() is the system's error
// number from the call that failed, taken there and then: by the time a caller catches the error,
// other calls (closing and removing the new file) have overwritten errno. 0 when no system call failed.
class Error : public std::runtime_error
{
  public:
    explicit Error(const std::string &message, int code = 0) : std::runtime_error(message), m_code(code) {}

    int Code() const noexcept { return m_code; }

  private:
    int m_code;
};

// "Cannot open file %s": the file to read could not be opened.
class FileOpenError : public Error
{
  public:
    FileOpenError(const std::string &fileName, int code);
};

// "Cannot create file %s": the file to write could not be created or opened for writing.
class FileCreateError : public Error
{
  public:
    FileCreateError(const std::string &fileName, int code);
};

// "Stream read error": fewer bytes could be read than the format requires, or the read failed.
class ReadError : public Error
{
  public:
    ReadError();
};

// "Stream write error": fewer bytes were written than asked, or they could not be made durable.
class WriteError : public Error
{
  public:
    explicit WriteError(int code);
};

// "System Error.  Code: %d." followed by a line break and the system's text for that code.
class SystemError : public Error
{
  public:
    explicit SystemError(int code);
};

} // namespace files
