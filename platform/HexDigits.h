#pragma once

// Upper-case hexadecimal digits, as "%XX" and "\xNN" write a byte.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";
