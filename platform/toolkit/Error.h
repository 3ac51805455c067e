#pragma once

#include <stdexcept>
#include <string>

namespace toolkit
{

// The toolkit's exception: the message is the text the error box shows, exactly. Raised with the
// address of the code that raised it, which the fatal start-up box reports.
class Error : public std::runtime_error
{
  public:
    [[gnu::noinline]] explicit Error(const std::string &message)
        : std::runtime_error(message), m_address(__builtin_return_address(0))
    {
    }

    const void *Address() const noexcept { return m_address; }

  private:
    const void *m_address;
};

} // namespace toolkit
