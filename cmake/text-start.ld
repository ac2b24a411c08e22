/* Linked with lld in a plain build of the command line (CMakeLists.txt):
   the C runtime's start-up and exit code and the procedure linkage table,
   through which every call into the C library goes, are placed before the
   program's code, where the system linker places them, rather than after
   all of it. They run in every run, so the pages mapped around them are
   then pages the run maps anyway. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .plt : { *(.plt) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
} INSERT BEFORE .text;
