INSERT INTO t VALUES ('x;y');SELECT 1;-- one; two
/* a; b */ SELECT 2