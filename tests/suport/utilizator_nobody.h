// The unprivileged user the tests run a session's programs as (POSIX builds).
#pragma once

namespace suport {

// The uid of the user "nobody"; 0 when the machine has no such user.
unsigned UidNobody();

}  // namespace suport
