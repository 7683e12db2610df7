# zvcopy: copies checked value for value (same_values) on every element type
# and format pair, selections, refusals and usage errors, and an interrupted
# copy that must leave OUT alone.
add_executable(zvcopy_copy_fixture copy_fixture.cpp)
target_link_libraries(zvcopy_copy_fixture PRIVATE zarvo)
add_executable(zvcopy_same_values same_values.cpp)
target_link_libraries(zvcopy_same_values PRIVATE zarvo)

set(ZVCOPY_DATA ${CMAKE_CURRENT_BINARY_DIR}/copy-data)
file(MAKE_DIRECTORY ${ZVCOPY_DATA})
add_test(NAME tools_zvcopy_make_fixture COMMAND zvcopy_copy_fixture ${ZVCOPY_DATA})
set_tests_properties(tools_zvcopy_make_fixture PROPERTIES FIXTURES_SETUP zvcopy_data)

# copy_case(NAME IN FORMAT CHECK_ARGS zvcopy-options...): the copy of IN is
# a sound FORMAT file holding IN's values (CHECK_ARGS: "FIRST COUNT NAME...").
function(copy_case name in format check)
  add_test(NAME tools_zvcopy_${name}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/copy_check.sh $<TARGET_FILE:zvcopy>
                   $<TARGET_FILE:zvdump> $<TARGET_FILE:zvcopy_same_values> ${in} ${format}
                   "${check}" -q ${ARGN}
           WORKING_DIRECTORY ${ZVCOPY_DATA})
  set_tests_properties(tools_zvcopy_${name} PROPERTIES FIXTURES_REQUIRED "zvcopy_data;zvdump_data")
endfunction()

set(C ${ZVCOPY_DATA}/types-compact.zv)
set(L ${ZVCOPY_DATA}/types-large.zv)
set(E ${ZVCOPY_DATA}/types-extent.zv)
copy_case(compact_to_compact ${C} compact "")
copy_case(compact_to_large ${C} large "" --format large)
copy_case(large_to_compact ${L} compact "" --format=compact)
copy_case(large_to_large ${L} large "")
# Into the extent format runs of fill values are left unwritten: they must
# read back as the same fill values (rec_i's own _FillValue included).
copy_case(compact_to_extent ${C} extent "" --format extent)
copy_case(large_to_extent ${L} extent "" --format extent)
copy_case(extent_to_extent ${E} extent "")
copy_case(extent_to_compact ${E} compact "" --format compact)
copy_case(extent_to_large ${E} large "" --format large)
copy_case(extent_small_slabs ${C} extent "" --format extent --slab-size 4K)
# Record 1 holds only fill values: the copy must still have one record.
copy_case(extent_fill_records ${C} extent "1 1" --format extent --records 1:2)
copy_case(small_slabs ${C} compact "" --slab-size 4K)
# Chunked and compressed copies: every element type (fill values and
# rec_i's own _FillValue too), each codec, shapes that pass the dimensions,
# chunks of whole records and of one, slabs smaller than a chunk.
set(CHUNKED_COPIES
    "chunks_auto|${C}|--chunks auto"
    "zstd_shuffle|${C}|--compress zstd:3 --shuffle"
    "zstd_default|${L}|--compress zstd"
    "lz4_fast|${C}|--compress lz4"
    "lz4_high|${L}|--chunks time=2,x=3 --compress lz4:9"
    "deflate|${E}|--compress deflate:6 --shuffle"
    "explicit_no_codec|${C}|--chunks x=2 --compress none"
    "one_record_chunks|${E}|--chunks time=1,x=7"
    "partial_records|${C}|--chunks time=2 --compress zstd:1 --records 1:"
    "chunks_small_slabs|${L}|--chunks time=1,x=1 --compress lz4 --slab-size 4K"
    "wide_types|${ZVDUMP_DATA}/wide.zv|--compress zstd:5 --shuffle"
    "chunked_input|${ZVDUMP_DATA}/chunked.zv|"
    "chunked_recompressed|${ZVDUMP_DATA}/chunked.zv|--compress deflate:1")
foreach(case IN LISTS CHUNKED_COPIES)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 in)
  list(GET fields 2 options)
  separate_arguments(options)
  set(check "")
  if(name STREQUAL "partial_records")
    set(check "1 2")
  endif()
  copy_case(chunked_${name} ${in} extent "${check}" --format extent ${options})
endforeach()
copy_case(fixture_all_kinds ${ZVDUMP_DATA}/fixture.zv compact "")
# The extent format's wide types (64-bit extremes, fill left unwritten).
copy_case(wide_types_extent ${ZVDUMP_DATA}/wide.zv extent "")
copy_case(wide_types_selected ${ZVDUMP_DATA}/wide.zv extent "0 2 u64 total" -v u64,total)
copy_case(no_records_yet ${ZVDUMP_DATA}/empty.zv large "")
copy_case(variables ${C} large "0 3 fixed_c rec_f" -v rec_f,fixed_c --format large)
copy_case(fixed_only ${C} compact "0 0 fixed_d scalar" -v scalar -v fixed_d)
copy_case(records_range ${C} compact "1 2" --records 1:)
copy_case(records_last ${C} compact "2 1" --records=-1)
copy_case(records_and_variables ${L} large "0 2 rec_s" -v rec_s --records :2)
copy_case(records_empty ${C} compact "1 0" --records 1:1)

# zvcopy_case(NAME [EXIT n] [STDOUT re] [STDERR re] ARGS ...): run in the
# data folder through run_case.sh.
function(zvcopy_case name)
  cmake_parse_arguments(ARG "" "EXIT;STDOUT;STDERR" "ARGS" ${ARGN})
  set(checks --exit 0)
  if(DEFINED ARG_EXIT)
    set(checks --exit ${ARG_EXIT})
  endif()
  if(ARG_STDOUT)
    list(APPEND checks --stdout ${ARG_STDOUT})
  endif()
  if(ARG_STDERR)
    list(APPEND checks --stderr ${ARG_STDERR})
  endif()
  add_test(NAME tools_zvcopy_${name}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/run_case.sh ${checks}
                   -- $<TARGET_FILE:zvcopy> ${ARG_ARGS}
           WORKING_DIRECTORY ${ZVCOPY_DATA})
  set_tests_properties(tools_zvcopy_${name} PROPERTIES FIXTURES_REQUIRED "zvcopy_data;zvdump_data")
endfunction()

zvcopy_case(help STDOUT "^Usage: zvcopy " ARGS --help)
zvcopy_case(version STDOUT "^zvcopy [0-9]+\\.[0-9]+\\.[0-9]+$" ARGS --version)
zvcopy_case(no_files EXIT 2 STDERR "no files given" ARGS -q)
zvcopy_case(no_output EXIT 2 STDERR "no output file given" ARGS types-compact.zv)
zvcopy_case(three_files EXIT 2 STDERR "too many files" ARGS a.zv b.zv c.zv)
zvcopy_case(unknown_option EXIT 2 STDERR "unknown option '--bogus'" ARGS --bogus a b)
zvcopy_case(missing_argument EXIT 2 STDERR "'--format' needs an argument" ARGS --format)
zvcopy_case(bad_format EXIT 2 STDERR "unknown format 'tiny'" ARGS --format tiny a b)
# Chunks and codecs exist in the extent format only.
set(EXTENT_ONLY "--chunks, --compress and --shuffle need an output of the extent format")
zvcopy_case(chunks_to_compact EXIT 2 STDERR "${EXTENT_ONLY}"
            ARGS --chunks time=2,x=5 types-compact.zv out-c.zv)
zvcopy_case(chunks_auto_to_large EXIT 2 STDERR "${EXTENT_ONLY}"
            ARGS --chunks=auto --format large types-extent.zv out-c.zv)
zvcopy_case(compress_to_compact EXIT 2 STDERR "${EXTENT_ONLY}"
            ARGS --compress zstd:3 types-compact.zv out-c.zv)
zvcopy_case(shuffle_to_large EXIT 2 STDERR "${EXTENT_ONLY}"
            ARGS --shuffle --compress lz4 types-large.zv out-c.zv)
zvcopy_case(shuffle_without_codec EXIT 2 STDERR "--shuffle needs --compress with a codec"
            ARGS --shuffle --format extent types-compact.zv out-c.zv)
zvcopy_case(chunks_unknown_dimension EXIT 2 STDERR "--chunks: no dimension named 'y'"
            ARGS --chunks x=2,y=3 --format extent types-compact.zv out-c.zv)
zvcopy_case(chunk_too_large EXIT 2 STDERR "a chunk of variable 'fixed_b' would pass 256 MiB"
            ARGS --chunks x=300000000 --format extent types-compact.zv out-c.zv)
zvcopy_case(none_with_level EXIT 2 STDERR "none takes no level" ARGS --compress none:1 a b)
zvcopy_case(bad_chunks EXIT 2 STDERR "bad chunk length 'time=0'" ARGS --chunks time=0 a b)
zvcopy_case(chunks_no_name EXIT 2 STDERR "bad chunk length '=4'" ARGS --chunks =4 a b)
zvcopy_case(chunks_twice EXIT 2 STDERR "'x' given twice" ARGS --chunks x=1,x=2 a b)
zvcopy_case(bad_codec EXIT 2 STDERR "unknown compression 'lz'" ARGS --compress lz:1 a b)
zvcopy_case(bad_level EXIT 2 STDERR "zstd takes 1 to 22" ARGS --compress zstd:23 a b)
zvcopy_case(bad_lz4_level EXIT 2 STDERR "lz4 takes 1 to 12" ARGS --compress lz4:13 a b)
zvcopy_case(bad_deflate_level EXIT 2 STDERR "deflate takes 1 to 9" ARGS --compress deflate:0 a b)
zvcopy_case(bad_slab_size EXIT 2 STDERR "bad slab size '12X'" ARGS --slab-size 12X a b)
zvcopy_case(small_slab_size EXIT 2 STDERR "bad slab size '100'" ARGS --slab-size 100 a b)
zvcopy_case(empty_name EXIT 2 STDERR "empty variable name" ARGS -v a,,b a b)
zvcopy_case(bad_records EXIT 2 STDERR "bad range '1:x'" ARGS --records 1:x a b)
zvcopy_case(unknown_variable EXIT 2 STDERR "no variable named 'nosuch'"
            ARGS -v rec_f,nosuch types-compact.zv out-unknown.zv)
zvcopy_case(records_outside EXIT 2 STDERR "--records: range 1 \\(5\\) is outside dimension time of length 3"
            ARGS --records 5 types-compact.zv out-outside.zv)
zvcopy_case(records_without_record_dim EXIT 2 STDERR "no record dimension"
            ARGS --records 0: wide-large.zv out-norec.zv)
zvcopy_case(same_file EXIT 2 STDERR "are the same file"
            ARGS types-compact.zv ./types-compact.zv)
zvcopy_case(missing_input EXIT 1
            STDERR "^zvcopy: no-such.zv: .+ \\(No such file or directory\\)$"
            ARGS no-such.zv out-missing.zv)
zvcopy_case(output_folder_missing EXIT 1 STDERR "^zvcopy: no-dir/out.zv: cannot create a file in no-dir"
            ARGS types-compact.zv no-dir/out.zv)
zvcopy_case(output_is_folder EXIT 1 STDERR "is a directory" ARGS types-compact.zv .)
# Only the extent format holds the wide types: the refusal names the type
# and the format.
set(WIDE ${ZVDUMP_DATA}/wide.zv)
zvcopy_case(wide_types_to_compact EXIT 1
            STDERR "variable 'i8': its type int8 exists in the extent format only, not in the compact"
            ARGS --format compact ${WIDE} out-int8.zv)
zvcopy_case(wide_types_to_large EXIT 1
            STDERR "variable 'u64': its type uint64 exists in the extent format only, not in the large"
            ARGS -v u64 --format large ${WIDE} out-uint64.zv)
zvcopy_case(wide_to_compact EXIT 1 STDERR "cannot define dimension 'wide'"
            ARGS --format compact wide-large.zv out-wide.zv)

# A sparse extent-format input stays sparse in an extent-format copy.
add_test(NAME tools_zvcopy_sparse_extent
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/sparse_copy_check.sh $<TARGET_FILE:zvcopy>
                 $<TARGET_FILE:zvcopy_copy_fixture> $<TARGET_FILE:zvcopy_same_values>)
set_tests_properties(tools_zvcopy_sparse_extent PROPERTIES TIMEOUT 120)

add_test(NAME tools_zvcopy_interrupted
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/interrupt_check.sh $<TARGET_FILE:zvcopy>
                 $<TARGET_FILE:zvcopy_copy_fixture>)
set_tests_properties(tools_zvcopy_interrupted PROPERTIES TIMEOUT 120)

zarvo_add_test_suite(tools_slab_walker_test
  SOURCES slab_walker_test.cpp ${PROJECT_SOURCE_DIR}/tools/zvcopy/slab_walker.cpp)
target_include_directories(tools_slab_walker_test PRIVATE ${PROJECT_SOURCE_DIR}/tools/zvcopy)
zarvo_add_test_suite(tools_chunk_slab_walker_test
  SOURCES chunk_slab_walker_test.cpp ${PROJECT_SOURCE_DIR}/tools/zvcopy/chunk_slab_walker.cpp
          ${PROJECT_SOURCE_DIR}/tools/zvcopy/slab_walker.cpp)
target_include_directories(tools_chunk_slab_walker_test PRIVATE ${PROJECT_SOURCE_DIR}/tools/zvcopy)
