// The calling thread in a named locale for a test's scope, as a process
// that hosts the Python module may have set one: numbers printed and read in
// that scope show whether they follow the locale or stay in the "C" form.
#pragma once

#include <locale.h>

#include <string>

namespace cascade::testing {

// The locales a host process may well be in: a decimal comma (German), and
// the dotless and dotted i of Turkish, the classic trap for case folding.
inline constexpr const char* HOST_LOCALES[] = {"de_DE.UTF-8", "tr_TR.UTF-8"};

class ThreadLocale {
 public:
  explicit ThreadLocale(const char* name)
      : locale_(newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr))) {
    if (locale_) previous_ = uselocale(locale_);
  }
  ~ThreadLocale() {
    if (!locale_) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;

  // False when the system lacks the locale; the thread then stays as it was.
  bool installed() const { return locale_ != static_cast<locale_t>(nullptr); }

 private:
  locale_t locale_;
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

// Why a test that needs `name` is skipped on a system without it.
inline std::string missing_locale_note(const char* name) {
  return std::string("the locale ") + name + " is not installed (scripts/setup.sh makes it)";
}

}  // namespace cascade::testing
