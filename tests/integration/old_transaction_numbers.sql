-- The tables of old_transaction_numbers_test.cpp, made by scripts/pgcluster.sh
-- (pg_cluster_start_old_xids) before the server's transaction counter is moved more than 2^31 past
-- their rows' numbers and their catalogue rows'. One table without a key for each case of the test,
-- two rows of them alike but for the memo b; and one more table the program's SQL updates to give its
-- transaction a number.
CREATE SCHEMA oldxid;
CREATE TABLE oldxid.other (x int);
INSERT INTO oldxid.other VALUES (0);
DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['numbered_modify', 'numbered_delete', 'added_modify', 'added_delete',
                             'for_update_modify', 'for_update_delete', 'altered_modify', 'altered_delete',
                             'locked_modify', 'locked_delete', 'locked_for_update_modify',
                             'locked_for_update_delete', 'locked_update_modify', 'locked_update_delete',
                             'locked_level_modify', 'locked_level_delete', 'lock_first_modify',
                             'lock_first_delete']
    LOOP
        EXECUTE format('CREATE TABLE oldxid.%I (a int, b text, v varchar(10), c int)', t);
        EXECUTE format('INSERT INTO oldxid.%I VALUES (1, ''w'', ''p'', NULL), (1, ''x'', ''p'', NULL), '
                       '(2, ''y'', ''q'', NULL)', t);
    END LOOP;
END
$$;
-- Records whose values the program's record holds otherwise than the server writes them: a number wider
-- than a double, the last instant of a day. Two rows alike and one other in each.
DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['held_modify', 'held_delete']
    LOOP
        EXECUTE format('CREATE TABLE oldxid.%I (a int, n numeric, t time, v varchar(10))', t);
        EXECUTE format('INSERT INTO oldxid.%I VALUES (1, 12345678901234567890, ''23:59:59.999999'', ''p''), '
                       '(1, 12345678901234567890, ''23:59:59.999999'', ''p''), (2, 1, ''00:00'', ''q'')', t);
    END LOOP;
END
$$;
