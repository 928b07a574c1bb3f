# bv_make_cin(<source.txt> <out.cin>)
#
# Writes the cinematic that <source.txt> describes to <out.cin> with bvcin
# at build time (list <out.cin> as a dependency of whatever uses it).
include_guard(GLOBAL)

function(bv_make_cin src out)
  add_custom_command(
    OUTPUT ${out}
    COMMAND bvcin ${src} ${out}
    DEPENDS bvcin ${src}
    COMMENT "Writing cinematic ${out}"
    VERBATIM)
endfunction()
